#include "ui/tabs/network_tab.h"

#include <QLabel>
#include <string>

#include "common/number_format.h"
#include "graph/sparkline.h"
#include "ui/dashboard.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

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

}  // namespace

Tab networkTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.netLabel = named(new QLabel(QStringLiteral("Net: 0 B/s down | 0 B/s up")), "netLabel");
    ui.netGraphBox = named(new GraphSlot, "netGraphBox");
    ui.netLabel->setAccessibleDescription(QStringLiteral("Network throughput"));
    ui.netGraphBox->setAccessibleName(
        QStringLiteral("Network history graph, download in red, upload in cyan"));
    ui.dashboard->addView(NetworkView{ui, 0, 0, {}, {}, {}});
    return {
        stack({new QLabel(QStringLiteral("Network")), ui.netLabel,
               new QLabel(QStringLiteral("Network History (down=red, up=cyan)")), ui.netGraphBox}),
        QStringLiteral("Network")};
}

}  // namespace telvix::ui
