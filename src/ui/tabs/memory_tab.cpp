#include "ui/tabs/memory_tab.h"

#include <QLabel>
#include <cstdint>

#include "graph/sparkline.h"
#include "ui/dashboard.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct MemoryView {
    Controls& ui;
    const EasedValue* curRAM;
    graph::Drawing drawing;
    std::uint64_t drawnGeneration = 0;

    int operator()(const TelemetryFrame& telemetry) {
        ui.ramBar->setFraction(curRAM->value / 100);
        if (telemetry.generationOf(monitor::Series::RAM) != drawnGeneration) {
            drawnGeneration = telemetry.generationOf(monitor::Series::RAM);
            if (graph::DrawSparklineInto(drawing, telemetry.of(monitor::Series::RAM), kGraphWidth,
                                         kGraphHeight, 100)) {
                ui.memGraphBox->setDrawing(drawing);
            }
        }
        return framesUntil(*curRAM, [&](double ram) { return !ui.ramBar->shows(ram / 100); });
    }
};

}  // namespace

Tab memoryTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.ramBar = named(new FractionBar, "ramBar");
    ui.memGraphBox = named(new GraphSlot, "memGraphBox");
    ui.ramBar->setAccessibleName(QStringLiteral("Memory use"));
    ui.memGraphBox->setAccessibleName(QStringLiteral("Memory history graph"));
    QWidget* page = stack({new QLabel(QStringLiteral("Memory")), ui.ramBar,
                           new QLabel(QStringLiteral("Memory History")), ui.memGraphBox});
    ui.dashboard->addView(page, {monitor::Series::RAM},
                          MemoryView{ui, ui.dashboard->eased(&monitor::Stats::RAM), {}, 0});
    return {page, QStringLiteral("Memory")};
}

}  // namespace telvix::ui
