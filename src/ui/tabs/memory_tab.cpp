/*
 * Builds the Memory tab's page and hands the dashboard a MemoryView to call with telemetry frames.
 * Each call takes two paths: the metric rows and byte figures are renewed once per sample, while
 * the bar and graph get the frame through ShareView, whose result is returned. The byte figures
 * reach the page through showMemoryDetail, which finds its widgets by object name, so the names
 * set in memoryTab and those looked up there must stay the same.
 */
#include "ui/tabs/memory_tab.h"

#include <QCoreApplication>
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

struct MemoryTexts {
    Q_DECLARE_TR_FUNCTIONS(MemoryTab)
};

QString bytes(std::uint64_t count) {
    return QString::fromStdString(common::readableBytes(static_cast<double>(count)));
}

QString memoryText(const monitor::MemoryDetail& detail) {
    return MemoryTexts::tr("Memory: %1 of %2").arg(bytes(detail.memUsed), bytes(detail.memTotal));
}

struct MemoryView {
    ShareView use;
    QWidget* page;
    MetricRows* rows;
    std::uint64_t detailGeneration = 0;

    // Memory and swap in bytes, as the latest sample read them.
    void showDetail(const TelemetryFrame& telemetry) {
        // Frames between two samples carry the same generation, so the rows and text are formatted
        // once per sample. The count starts at 0, so a frame still at generation 0 changes nothing
        // here.
        if (telemetry.generation == detailGeneration) {
            return;
        }
        detailGeneration = telemetry.generation;
        rows->showValues(telemetry.targets);
        const auto& devices = telemetry.targets.devices;
        // The rows are already renewed at this point; without a memory reading the label and swap
        // bar keep what they showed last.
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
    // The page must hold children with these three names, since the pointers are used without a
    // check.
    auto* label = page->findChild<QLabel*>(QStringLiteral("memDetailLabel"));
    auto* swapBox = page->findChild<QWidget*>(QStringLiteral("swapBox"));
    auto* swapBar = page->findChild<FractionBar*>(QStringLiteral("swapBar"));
    const bool swap = detail.swapTotal > 0;
    label->setText(memoryText(detail) + QStringLiteral(" \u00b7 ") +
                   (swap ? MemoryTexts::tr("Swap: %1 of %2")
                               .arg(bytes(detail.swapUsed), bytes(detail.swapTotal))
                         : MemoryTexts::tr("No swap")));
    swapBox->setVisible(swap);
    // A machine without swap has a total of 0, so the division is skipped. With 1 GiB used of 4
    // GiB the bar gets 0.25.
    swapBar->setFraction(
        swap ? static_cast<double>(detail.swapUsed) / static_cast<double>(detail.swapTotal) : 0);
}

Tab memoryTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    auto* ramBar = named(new FractionBar, "ramBar");
    auto* memGraphBox = named(new GraphSlot, "memGraphBox");
    memGraphBox->setAxes({monitor::Unit::Percent, {MemoryTexts::tr("Memory"), {}}});
    ramBar->setAccessibleName(MemoryTexts::tr("Memory use"));
    memGraphBox->setAccessibleName(MemoryTexts::tr("Memory history graph"));
    // Swap is left out until a reading says whether there is any.
    auto* detail = named(new QLabel(memoryText({})), "memDetailLabel");
    auto* swapBar = named(new FractionBar, "swapBar");
    swapBar->setAccessibleName(MemoryTexts::tr("Swap use"));
    auto* rows = new MetricRows("Memory");
    QWidget* swapBox = stack({new QLabel(MemoryTexts::tr("Swap")), swapBar});
    swapBox->setObjectName(QStringLiteral("swapBox"));
    swapBox->setAccessibleName(MemoryTexts::tr("Swap"));
    // Drops the nested layout's own margins so the swap bar lines up with the page's other rows.
    swapBox->layout()->setContentsMargins(0, 0, 0, 0);
    swapBox->hide();
    QWidget* page =
        stack({new QLabel(MemoryTexts::tr("Memory")), ramBar,
               new QLabel(MemoryTexts::tr("Memory History")), memGraphBox, detail, swapBox, rows},
              memGraphBox);
    ui.dashboard->addView(page, {monitor::Series::RAM},
                          MemoryView{ShareView(ramBar, memGraphBox, monitor::Series::RAM,
                                               ui.dashboard->eased(&monitor::Stats::RAM)),
                                     page, rows, 0});
    return {page, MemoryTexts::tr("Memory")};
}

}  // namespace telvix::ui
