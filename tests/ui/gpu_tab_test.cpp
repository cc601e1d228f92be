/*
 * Tests the GPU tab at three depths: its title's visibility, its panels fed by a hand-made sample
 * or by a running session, and its process table filled directly. Window tests point the context's
 * roots at a fixture tree before showing the window, because showing it decides whether the tab
 * appears. Values then reach the panels through a recorded sample and a dashboard frame, or
 * through the session started by its button. Checks compare the finished label and cell texts, so
 * they cover units and rounding too.
 */
#include "ui/tabs/gpu_tab.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <memory>

#include "built_window.h"
#include "sample_support.h"
#include "ui/dashboard.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;

const std::filesystem::path kMachine = std::filesystem::path(TELVIX_FIXTURES) / "gpu" / "machine";

// Searches by object name, so the tests don't depend on the tab order. The result is -1 when no
// tab matches; check it before using it as an index.
int gpuTabIndex(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->objectName() == QStringLiteral("gpuTab")) {
            return i;
        }
    }
    return -1;
}

// A window on the fixture machine, shown on its GPU tab.
struct OnGpuTab : BuiltWindow {
    // The order matters: the roots must be set before the window looks at them on showing, and the
    // tab can be selected only once that look has made it visible.
    OnGpuTab() {
        ctx.roots = {kMachine / "proc", kMachine / "sys", kMachine / "share"};
        widget->show();
        auto* tabs = find<QTabWidget>("tabs");
        tabs->setCurrentIndex(gpuTabIndex(tabs));
    }
};

// One card has every value set and the other none, only a reason for the missing busy value, so a
// single sample covers both the filled and the empty texts.
monitor::Stats sampleWithGpus() {
    monitor::Stats sample = sampleOf(10, 20, 0, 0);
    auto devices = std::make_shared<monitor::Devices>();
    monitor::GpuReading amd{.id = "card0", .name = "Navi 21", .driver = "amdgpu"};
    amd.pciAddress = "0000:03:00.0";
    amd.busyPercent = 37;
    // Bytes: 2 shifted left by 30 is 2 GiB. The ULL suffix matters, since 16 << 30 would overflow
    // a 32-bit int.
    amd.memoryUsed = 2ULL << 30;
    amd.memoryTotal = 16ULL << 30;
    amd.celsius = 52;
    amd.watts = 35;
    monitor::GpuReading intel{.id = "card1", .name = "Alder Lake-P GT2", .driver = "i915"};
    intel.busyUnavailable = "not available: perf_event_paranoid is 2";
    devices->gpus = {amd, intel};
    sample.devices = devices;
    return sample;
}

QStringList labelsOf(QWidget* panel) {
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

TEST(GpuTab, ItsTitleShowsOnlyWhereAGpuIs) {
    for (const bool gpus : {true, false}) {
        SCOPED_TRACE(gpus);
        BuiltWindow w;
        const std::filesystem::path root = gpus ? kMachine : kMachine / "nothing here";
        w.ctx.roots = {root / "proc", root / "sys", root / "share"};
        auto* tabs = w.find<QTabWidget>("tabs");
        const int index = gpuTabIndex(tabs);
        ASSERT_GE(index, 0);
        EXPECT_FALSE(tabs->isTabVisible(index));  // until the window looks, as it shows
        tabs->setCurrentIndex(index);             // as the settings of an earlier run may
        w.widget->show();
        EXPECT_EQ(tabs->isTabVisible(index), gpus);
        // A hidden tab can't stay current, so without a GPU the earlier selection falls back to
        // the first tab.
        EXPECT_EQ(tabs->currentIndex(), gpus ? index : 0);
    }
}

TEST(GpuTab, ShowsEachGpusValuesAndWhyOneIsMissing) {
    OnGpuTab w;
    // The sample must be recorded before the frame, which builds the panels from it.
    w.ctx.telemetry.record(sampleWithGpus());
    w.widget->findChild<Dashboard*>()->frame();
    QCoreApplication::processEvents();  // the new panels show as the layout takes them
    const auto panels = w.widget->findChildren<QWidget*>(QStringLiteral("gpuPanel"));
    // Stops here on another count, as both panels are indexed below, in the order of the sample's
    // cards.
    ASSERT_EQ(panels.size(), 2);
    EXPECT_FALSE(w.find<QLabel>("gpuNoneLabel")->isVisible());
    const QStringList amd = labelsOf(panels[0]);
    for (const char* text :
         {"Navi 21 \u00b7 card0 \u00b7 amdgpu", "Busy: 37.0%", "Memory: 2.0 GiB of 16.0 GiB",
          "Temperature: 52.0 \u00b0C", "Power: 35.0 W"}) {
        EXPECT_TRUE(amd.contains(QString::fromUtf8(text))) << text;
    }
    const QStringList intel = labelsOf(panels[1]);
    for (const char* text : {"Busy: not available: perf_event_paranoid is 2", "Memory: \u2014",
                             "Temperature: \u2014", "Power: \u2014"}) {
        EXPECT_TRUE(intel.contains(QString::fromUtf8(text))) << text;
    }
    // A graph shows once its value came; the Intel card has none.
    EXPECT_TRUE(testing::find<GraphSlot>(panels[0], "gpuBusyGraph")->isVisible());
    EXPECT_FALSE(testing::find<GraphSlot>(panels[1], "gpuBusyGraph")->isVisible());
}

// The session's sampler reads the cards and, while the tab shows, its collector the processes.
TEST(GpuTab, ASessionFillsThePanelsAndTheProcessTable) {
    OnGpuTab w;
    w.find<QPushButton>("startBtn")->click();
    auto* table = w.find<ReadingTable>("gpuProcessTable");
    ASSERT_TRUE(testing::waitUntil([&] {
        // Waits for both, as the rows and the panels come from different readers and either may be
        // first.
        return table->rowCount() == 3 &&
               w.widget->findChildren<QWidget*>(QStringLiteral("gpuPanel")).size() == 2;
    }));
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("card0"));
    EXPECT_TRUE(labelsOf(w.widget->findChildren<QWidget*>(QStringLiteral("gpuPanel"))[0])
                    .contains(QStringLiteral("Busy: 37.0%")));
    w.find<QPushButton>("pauseBtn")->click();
}

TEST(GpuTab, ProcessesAreListedWithTheirGpu) {
    testing::testApp();
    ReadingTable table({QStringLiteral("PID"), QStringLiteral("Process"), QStringLiteral("GPU"),
                        QStringLiteral("GPU memory")},
                       3);
    // The temporary sample owns the card list and lives until this call ends, long enough for the
    // table to be filled.
    showGpuProcesses(&table, monitor::GpuMemoryScanner(kMachine / "proc").scan(),
                     sampleWithGpus().devices->gpus);
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("1234"));
    EXPECT_EQ(table.cellText(0, 1), QStringLiteral("glxgears"));
    EXPECT_EQ(table.cellText(0, 2), QStringLiteral("card0"));
    EXPECT_EQ(table.cellText(0, 3), QStringLiteral("102.0 MiB"));
    // The sample's second card has no PCI address set, so nothing matches this one and the address
    // itself is shown.
    EXPECT_EQ(table.cellText(1, 2), QStringLiteral("0000:00:02.0"));  // no sample named it
    EXPECT_EQ(table.cellText(2, 1), QStringLiteral("Xorg"));
}

}  // namespace
}  // namespace telvix::ui
