#include "ui/tabs/network_tab.h"

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "common/number_format.h"
#include "graph/sparkline.h"
#include "ui/dashboard.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

void netText(std::string& out, double downBps, double upBps) {
    out.assign("Net: ");
    common::appendFixed(out, downBps, 0);
    out.append(" B/s down | ");
    common::appendFixed(out, upBps, 0);
    out.append(" B/s up");
}

struct NetworkView {
    Controls& ui;
    const EasedValue* curUpBps;
    const EasedValue* curDownBps;
    graph::Drawing drawing;
    std::uint64_t drawnGeneration = 0;
    // Kept across frames so that a frame reuses their storage instead of allocating.
    std::string shown, scratch;

    int operator()(const TelemetryFrame& telemetry) {
        netText(scratch, curDownBps->value, curUpBps->value);
        if (scratch != shown) {
            shown.swap(scratch);
            ui.netLabel->setText(QString::fromStdString(shown));
        }
        const std::uint64_t generation = telemetry.generationOf(monitor::Series::NetDownBps);
        if (generation != drawnGeneration) {
            drawnGeneration = generation;
            if (graph::DrawDualSparklineInto(drawing, telemetry.of(monitor::Series::NetDownBps),
                                             telemetry.of(monitor::Series::NetUpBps), kGraphWidth,
                                             kGraphHeight, 0, 0)) {
                ui.netGraphBox->setDrawing(drawing);
            }
        }
        // The label prints whole numbers, rounded to nearest (ties to even) like printf.
        const auto digitsChange = [](const EasedValue& eased) {
            return framesUntil(eased, [shown = std::nearbyint(eased.value)](double bps) {
                return std::nearbyint(bps) != shown;
            });
        };
        const int down = digitsChange(*curDownBps);
        const int up = digitsChange(*curUpBps);
        return down == 0 || up == 0 ? std::max(down, up) : std::min(down, up);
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
    QWidget* page =
        stack({new QLabel(QStringLiteral("Network")), ui.netLabel,
               new QLabel(QStringLiteral("Network History (down=red, up=cyan)")), ui.netGraphBox});
    NetworkView view{ui,
                     ui.dashboard->eased(&monitor::Stats::NetUpBps),
                     ui.dashboard->eased(&monitor::Stats::NetDownBps),
                     {},
                     0,
                     {},
                     {}};
    ui.dashboard->addView(page, {monitor::Series::NetDownBps, monitor::Series::NetUpBps},
                          std::move(view));
    return {page, QStringLiteral("Network")};
}

}  // namespace telvix::ui
