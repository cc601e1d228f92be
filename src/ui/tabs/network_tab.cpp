#include "ui/tabs/network_tab.h"

#include <QLabel>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/number_format.h"
#include "common/units.h"
#include "graph/sparkline.h"
#include "monitor/net_interfaces.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kInterfacePeriod = std::chrono::milliseconds(500);

struct NetworkView {
    Controls& ui;
    double curUpBps = 0;
    double curDownBps = 0;
    graph::Drawing drawing;
    // Kept across frames so that a frame reuses their storage instead of allocating.
    std::string netText, netScratch;

    void operator()(const TelemetryFrame& telemetry) {
        curUpBps = ease(curUpBps, telemetry.targets.NetUpBps);
        curDownBps = ease(curDownBps, telemetry.targets.NetDownBps);
        netScratch.assign("Net: ");
        common::appendFixed(netScratch, curDownBps, 0);
        netScratch.append(" B/s down | ");
        common::appendFixed(netScratch, curUpBps, 0);
        netScratch.append(" B/s up");
        if (netScratch != netText) {
            netText.swap(netScratch);
            ui.netLabel->setText(QString::fromStdString(netText));
        }
        if (graph::DrawDualSparklineInto(drawing, telemetry.of(monitor::Series::NetDownBps),
                                         telemetry.of(monitor::Series::NetUpBps),
                                         ui.netGraphBox->drawingWidth(),
                                         ui.netGraphBox->drawingHeight(), 0, 0)) {
            ui.netGraphBox->setDrawing(drawing);
        }
    }
};

std::vector<QStringList> interfaceRows(const std::vector<monitor::InterfaceActivity>& list) {
    const auto bytes = [](double count, common::Per per = common::Per::none) {
        return QString::fromStdString(common::readableBytes(count, per));
    };
    std::vector<QStringList> rows;
    rows.reserve(list.size());
    for (const auto& i : list) {
        const auto name = QString::fromStdString(i.name);
        rows.push_back({i.local ? name + QStringLiteral(" (local)") : name,
                        QString::fromStdString(i.state), bytes(i.downBps, common::Per::second),
                        bytes(i.upBps, common::Per::second), bytes(static_cast<double>(i.received)),
                        bytes(static_cast<double>(i.sent))});
    }
    return rows;
}

// Every interface's rates since the tab was shown, with every sample.
SessionCollector interfaceCollector(WindowContext& ctx, ReadingTable* table, QWidget* page) {
    return {common::freshEvery(
                kInterfacePeriod,
                [&ctx, table] {
                    return [&ctx, table, rates = std::make_shared<monitor::InterfaceRates>()] {
                        const auto at = std::chrono::steady_clock::now();
                        auto rows =
                            interfaceRows(rates->update(monitor::NetInterfaceReader().read(), at));
                        ctx.ui.dispatcher->post(
                            [table, rows = std::move(rows)] { table->setRows(rows); });
                    };
                }),
            {},
            page};
}

}  // namespace

Tab networkTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.netLabel = named(new QLabel(QStringLiteral("Net: 0 B/s down | 0 B/s up")), "netLabel");
    ui.netGraphBox = named(new GraphSlot, "netGraphBox");
    ui.netLabel->setAccessibleDescription(QStringLiteral("Network throughput"));
    ui.netGraphBox->setAccessibleName(
        QStringLiteral("Network history graph, download in red, upload in cyan"));
    auto* interfaces = named(new ReadingTable({QStringLiteral("Interface"), QStringLiteral("State"),
                                               QStringLiteral("Down"), QStringLiteral("Up"),
                                               QStringLiteral("Received"), QStringLiteral("Sent")},
                                              2),
                             "netIfaceTable");
    interfaces->setAccessibleName(QStringLiteral("Network interfaces"));
    ui.dashboard->addView(NetworkView{ui, 0, 0, {}, {}, {}});
    auto* page = stack({new QLabel(QStringLiteral("Network")), ui.netLabel,
                        new QLabel(QStringLiteral("Network History (down=red, up=cyan)")),
                        ui.netGraphBox, new QLabel(QStringLiteral("Interfaces")), interfaces});
    addCollector(ctx, interfaceCollector(ctx, interfaces, page));
    return {page, QStringLiteral("Network")};
}

}  // namespace telvix::ui
