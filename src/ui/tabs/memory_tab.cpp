#include "ui/tabs/memory_tab.h"

#include <QLabel>

#include "graph/sparkline.h"
#include "ui/dashboard.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct MemoryView {
    Controls& ui;
    double curRAM = 0;
    graph::Drawing drawing;

    void operator()(const TelemetryFrame& telemetry) {
        curRAM = ease(curRAM, telemetry.targets.RAM);
        ui.ramBar->setFraction(curRAM / 100);
        if (graph::DrawSparklineInto(drawing, telemetry.of(monitor::Series::RAM),
                                     ui.memGraphBox->drawingWidth(),
                                     ui.memGraphBox->drawingHeight(), 100)) {
            ui.memGraphBox->setDrawing(drawing);
        }
    }
};

}  // namespace

Tab memoryTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.ramBar = named(new FractionBar, "ramBar");
    ui.memGraphBox = named(new GraphSlot, "memGraphBox");
    ui.ramBar->setAccessibleName(QStringLiteral("Memory use"));
    ui.memGraphBox->setAccessibleName(QStringLiteral("Memory history graph"));
    ui.dashboard->addView(MemoryView{ui, 0, {}});
    return {stack({new QLabel(QStringLiteral("Memory")), ui.ramBar,
                   new QLabel(QStringLiteral("Memory History")), ui.memGraphBox}),
            QStringLiteral("Memory")};
}

}  // namespace telvix::ui
