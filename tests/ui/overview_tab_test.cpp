/*
 * Builds the whole window, turns to its Overview tab and checks the page by its layout, its
 * drawings and texts, and its process table. OnOverview brings the window to a settled state
 * first, because the geometry checks mean nothing before the window is exposed and laid out. The
 * sample test then puts hand-made samples into the context's telemetry and calls the dashboard's
 * frame() itself, so a drawing follows from known numbers and not from a running session. The
 * process test does run a session, between onStart and onPause, over a fixture folder in place of
 * the machine's /proc.
 */
#include "ui/tabs/overview_tab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <filesystem>

#include "built_window.h"
#include "sample_support.h"
#include "ui/dashboard.h"
#include "ui/session.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::settle;
using testing::waitUntil;

// Object names, by which the tests look the graphs up in the window; a graph renamed in the page
// must be renamed here too.
constexpr const char* kGraphs[] = {"overviewCpuGraph", "overviewMemGraph", "overviewNetGraph",
                                   "overviewDiskGraph"};

// The window on its Overview tab, at the given size.
struct OnOverview : BuiltWindow {
    // The order matters: the window is shown and sized, then the tab is chosen, and only an
    // exposed window is left to settle, so that a test measures the final layout.
    explicit OnOverview(QSize size) {
        widget->show();
        widget->resize(size);
        auto* tabs = find<QTabWidget>("tabs");
        // Found by its title, so the tab may move to another position; with no such title the
        // window stays on the tab it had.
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("Overview")) {
                tabs->setCurrentIndex(i);
            }
        }
        // windowHandle() is null until the native window exists, hence the test before
        // isExposed(). The check is an EXPECT because a fatal assertion returns from its function,
        // which a constructor does not allow.
        EXPECT_TRUE(waitUntil(
            [&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
        settle(*widget);
    }
    Dashboard& dashboard() { return *widget->findChild<Dashboard*>(); }
};

// An empty swap or pressure stands for a machine that reports none. The one pressure value goes to
// CPU, memory and I/O alike.
monitor::Stats sampleWith(double cpu, std::optional<double> swap, std::optional<double> pressure) {
    monitor::Stats sample = sampleOf(cpu, 40, 2048, 98.1 * 1024 * 1024);
    sample.values[monitor::Metric::DiskRead] = 4096;
    sample.values[monitor::Metric::Swap] = swap;
    sample.values[monitor::Metric::Temperature] = 55.5;
    sample.values[monitor::Metric::CpuSomeShare] = pressure;
    sample.values[monitor::Metric::MemorySomeShare] = pressure;
    sample.values[monitor::Metric::IoSomeShare] = pressure;
    return sample;
}

// Everything the page shows fits a 1366 by 768 window: no scrolling, and every graph keeps a
// drawing of its least height.
TEST(OverviewTab, FitsA1366By768WindowWithoutScrolling) {
    OnOverview w({1366, 768});
    // A window may come out larger than asked when its contents need more room; the checks below
    // would then measure the wrong size.
    ASSERT_EQ(w.widget->size(), QSize(1366, 768));
    auto* area = qobject_cast<QScrollArea*>(w.find<QTabWidget>("tabs")->currentWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget()->objectName(), QStringLiteral("overviewTab"));
    // A scroll bar whose maximum is 0 has nowhere to go: the page is no taller than the viewport.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    // This rectangle is in the viewport's own coordinates, so the position of a graph or table is
    // mapped to the viewport before the two are compared. contains() wants the whole rectangle
    // inside, so a widget cut off at an edge fails.
    const QRect shown = area->viewport()->rect();
    for (const char* name : kGraphs) {
        const auto* slot = w.find<GraphSlot>(name);
        EXPECT_GE(slot->drawingHeight(), GraphSlot::kHeight) << name;
        EXPECT_TRUE(shown.contains(QRect(slot->mapTo(area->viewport(), QPoint()), slot->size())))
            << name;
    }
    const auto* table = w.find<ReadingTable>("overviewProcTable");
    EXPECT_TRUE(shown.contains(QRect(table->mapTo(area->viewport(), QPoint()), table->size())));
}

// The page draws from the samples the other tabs draw from: its graphs with their scales, swap,
// the hottest processor and pressure; pressure goes when the kernel reports none.
TEST(OverviewTab, ShowsTheSamplesGraphsAndReadings) {
    OnOverview w({1366, 768});
    // The two samples differ in CPU alone, 10 and then 30, so the peaks and the readings checked
    // below are the same for both.
    w.ctx.telemetry.record(sampleWith(10, 25, 1.5));
    w.ctx.telemetry.record(sampleWith(30, 25, 1.5));
    w.dashboard().frame();
    for (const char* name : kGraphs) {
        const auto* slot = w.find<GraphSlot>(name);
        EXPECT_FALSE(slot->drawing().segments.empty()) << name;
        EXPECT_TRUE(slot->drawnAtItsSize()) << name;
    }
    QStringList peaks;
    // Keeps the labels of the Peaks kind only; comparing with a list of one also shows that there
    // is exactly one of them.
    for (const GraphSlot::Label& label : w.find<GraphSlot>("overviewNetGraph")->labels()) {
        if (label.kind == GraphSlot::Label::Kind::Peaks) {
            peaks << label.text;
        }
    }
    // From sampleWith: 98.1 * 1024 * 1024 bytes received give 98.1 MiB/s, and 2048 bytes sent give
    // 2.0 KiB/s.
    EXPECT_EQ(peaks, QStringList{QString::fromUtf8("↓ peak 98.1 MiB/s · ↑ peak 2.0 KiB/s")});
    EXPECT_EQ(w.find<QLabel>("overviewSwapLabel")->text(), QStringLiteral("Swap: 25.0%"));
    EXPECT_EQ(w.find<QLabel>("overviewTempLabel")->text(),
              QString::fromUtf8("Hottest processor: 55.5 °C"));
    const auto* pressure = w.find<QLabel>("overviewPressureLabel");
    EXPECT_FALSE(pressure->isHidden());
    EXPECT_EQ(pressure->text(),
              QString::fromUtf8("Pressure, some, last 10 s: CPU 1.5% · Memory 1.5% · I/O 1.5%"));

    // The same window goes on, so this checks the change from reported to missing values, not just
    // a page that started without them.
    w.ctx.telemetry.record(sampleWith(20, std::nullopt, std::nullopt));
    w.dashboard().frame();
    EXPECT_EQ(w.find<QLabel>("overviewSwapLabel")->text(), QStringLiteral("No swap"));
    EXPECT_TRUE(pressure->isHidden());
}

// During a session, the table lists the processes read from the window's /proc.
TEST(OverviewTab, ListsTheBusiestProcessesDuringASession) {
    OnOverview w({1366, 768});
    // Set before onStart, so that the session reads the fixture's single process and not those of
    // the machine.
    w.ctx.roots.proc = std::filesystem::path(TELVIX_FIXTURES) / "process/one";
    onStart(w.ctx);
    const auto* table = w.find<ReadingTable>("overviewProcTable");
    // Kept in a variable and asserted after onPause: an ASSERT here would leave the test with the
    // session still running.
    const bool listed = waitUntil([&] { return table->rowCount() == 1; });
    onPause(w.ctx);
    ASSERT_TRUE(listed);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("4242"));
}

}  // namespace
}  // namespace telvix::ui
