#include "ui/tabs/memory_tab.h"

#include <QLabel>
#include <QLayout>
#include <cstdint>
#include <string>

#include "common/units.h"
#include "monitor/memory_detail.h"
#include "ui/dashboard.h"
#include "ui/share_view.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/metric_rows.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

std::string bytes(std::uint64_t count) {
    return common::readableBytes(static_cast<double>(count));
}

std::string memoryText(const monitor::MemoryDetail& detail) {
    return "Memory: " + bytes(detail.memUsed) + " of " + bytes(detail.memTotal);
}

struct MemoryView {
    ShareView use;
    QWidget* page;
    MetricRows* rows;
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
        showMemoryDetail(page, *devices->memory);
    }

    int operator()(const TelemetryFrame& telemetry) {
        showDetail(telemetry);
        return use(telemetry);
    }
};

}  // namespace

void showMemoryDetail(QWidget* page, const monitor::MemoryDetail& detail) {
    auto* label = page->findChild<QLabel*>(QStringLiteral("memDetailLabel"));
    auto* swapBox = page->findChild<QWidget*>(QStringLiteral("swapBox"));
    auto* swapBar = page->findChild<FractionBar*>(QStringLiteral("swapBar"));
    const bool swap = detail.swapTotal > 0;
    label->setText(QString::fromStdString(
        memoryText(detail) + " \u00b7 " +
        (swap ? "Swap: " + bytes(detail.swapUsed) + " of " + bytes(detail.swapTotal)
              : std::string("No swap"))));
    swapBox->setVisible(swap);
    swapBar->setFraction(
        swap ? static_cast<double>(detail.swapUsed) / static_cast<double>(detail.swapTotal) : 0);
}

Tab memoryTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    auto* ramBar = named(new FractionBar, "ramBar");
    auto* memGraphBox = named(new GraphSlot, "memGraphBox");
    memGraphBox->setAxes({monitor::Unit::Percent, {QStringLiteral("Memory"), {}}});
    ramBar->setAccessibleName(QStringLiteral("Memory use"));
    memGraphBox->setAccessibleName(QStringLiteral("Memory history graph"));
    // Swap is left out until a reading says whether there is any.
    auto* detail = named(new QLabel(QString::fromStdString(memoryText({}))), "memDetailLabel");
    auto* swapBar = named(new FractionBar, "swapBar");
    swapBar->setAccessibleName(QStringLiteral("Swap use"));
    auto* rows = new MetricRows("Memory");
    QWidget* swapBox = stack({new QLabel(QStringLiteral("Swap")), swapBar});
    swapBox->setObjectName(QStringLiteral("swapBox"));
    swapBox->setAccessibleName(QStringLiteral("Swap"));
    swapBox->layout()->setContentsMargins(0, 0, 0, 0);
    swapBox->hide();
    QWidget* page =
        stack({new QLabel(QStringLiteral("Memory")), ramBar,
               new QLabel(QStringLiteral("Memory History")), memGraphBox, detail, swapBox, rows},
              memGraphBox);
    ui.dashboard->addView(page, {monitor::Series::RAM},
                          MemoryView{ShareView(ramBar, memGraphBox, monitor::Series::RAM,
                                               ui.dashboard->eased(&monitor::Stats::RAM)),
                                     page, rows, 0});
    return {page, QStringLiteral("Memory")};
}

}  // namespace telvix::ui
