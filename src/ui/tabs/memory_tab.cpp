#include "ui/tabs/memory_tab.h"

#include <QLabel>
#include <cstdint>

#include "common/units.h"
#include "graph/sparkline.h"
#include "monitor/memory_detail.h"
#include "ui/dashboard.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/metric_rows.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

QString detailText(const monitor::MemoryDetail& detail) {
    const auto bytes = [](std::uint64_t count) {
        return common::readableBytes(static_cast<double>(count));
    };
    return QString::fromStdString(
        "Memory: " + bytes(detail.memUsed) + " of " + bytes(detail.memTotal) +
        " \u00b7 Swap: " + bytes(detail.swapUsed) + " of " + bytes(detail.swapTotal));
}

struct MemoryView {
    Controls& ui;
    const EasedValue* curRAM;
    QLabel* detail;
    FractionBar* swapBar;
    MetricRows* rows;
    graph::Drawing drawing;
    std::uint64_t drawnGeneration = 0;
    std::uint64_t detailGeneration = 0;

    // Memory and swap in bytes, as the latest sample read them.
    void showDetail(const TelemetryFrame& telemetry) {
        if (telemetry.generation == detailGeneration) {
            return;
        }
        detailGeneration = telemetry.generation;
        rows->showValues(telemetry.targets);
        const auto& devices = telemetry.targets.devices;
        if (!devices || !devices->memory) {
            return;
        }
        const monitor::MemoryDetail& memory = *devices->memory;
        detail->setText(detailText(memory));
        swapBar->setFraction(memory.swapTotal > 0 ? static_cast<double>(memory.swapUsed) /
                                                        static_cast<double>(memory.swapTotal)
                                                  : 0);
    }

    int operator()(const TelemetryFrame& telemetry) {
        showDetail(telemetry);
        ui.ramBar->setFraction(curRAM->value / 100);
        if (telemetry.generationOf(monitor::Series::RAM) != drawnGeneration ||
            !ui.memGraphBox->drawnAtItsSize()) {
            drawnGeneration = telemetry.generationOf(monitor::Series::RAM);
            if (graph::DrawSparklineInto(drawing, telemetry.of(monitor::Series::RAM),
                                         ui.memGraphBox->drawingWidth(),
                                         ui.memGraphBox->drawingHeight(), 100)) {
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
    auto* detail = named(new QLabel(detailText({})), "memDetailLabel");
    auto* swapBar = named(new FractionBar, "swapBar");
    swapBar->setAccessibleName(QStringLiteral("Swap use"));
    auto* rows = new MetricRows("Memory");
    QWidget* page = stack({new QLabel(QStringLiteral("Memory")), ui.ramBar,
                           new QLabel(QStringLiteral("Memory History")), ui.memGraphBox, detail,
                           new QLabel(QStringLiteral("Swap")), swapBar, rows});
    ui.dashboard->addView(
        page, {monitor::Series::RAM},
        MemoryView{ui, ui.dashboard->eased(&monitor::Stats::RAM), detail, swapBar, rows, {}, 0, 0});
    return {page, QStringLiteral("Memory")};
}

}  // namespace telvix::ui
