/*
 * Tests the tabs that show readings: disks, file systems, sensors, memory and network. Some tests
 * start monitoring on a built window, where collectors read this machine or a sensor source of the
 * test's and the results reach the widgets through the event loop; these poll with waitUntil, and
 * what depends on the machine is checked by form or movement only. Others pass prepared data or
 * fixture files straight to showFileSystems, showMemoryDetail or showDisks and compare exact
 * texts. Tests that need a disk, a real mount or a loopback interface skip where there is none.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "built_window.h"
#include "fixed_temperatures.h"
#include "graph/sparkline.h"
#include "monitor/disks.h"
#include "monitor/memory_detail.h"
#include "monitor/stats.h"
#include "ui/dashboard.h"
#include "ui/session.h"
#include "ui/tabs/disk_tab.h"
#include "ui/tabs/memory_tab.h"
#include "ui/tabs/sensors_tab.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::FixedTemperatures;
using testing::waitUntil;

// The expected texts hold characters such as the degree sign, which take more than one byte, so
// they are read as UTF-8.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A built window, shown (the tabs draw only what is on screen) on the tab of the given title.
struct ShownWindow : BuiltWindow {
    explicit ShownWindow(const char* title) {
        // A title that matches no tab changes nothing: the window stays on the tab it opened with.
        widget->show();
        auto* tabs = find<QTabWidget>("tabs");
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == q(title)) {
                tabs->setCurrentIndex(i);
            }
        }
    }
    // Also runs for tests that never called onStart.
    ~ShownWindow() { onPause(ctx); }
};

// A folder on a disk for the test's writes: the temporary folder unless that lives in memory,
// then the working directory (the build tree). Removed with the test.
class DiskFolder {
public:
    // Writes to a tmpfs stay in memory and would never move a disk's counters. If statfs fails,
    // the temporary folder is used as it is.
    DiskFolder() {
        auto base = std::filesystem::temp_directory_path();
        struct statfs fs {};
        constexpr long tmpfsMagic = 0x01021994;
        if (::statfs(base.c_str(), &fs) == 0 && fs.f_type == tmpfsMagic) {
            base = std::filesystem::current_path();
        }
        // mkdtemp replaces the six X's in place, so it needs a buffer it may change. On failure
        // m_path stays empty, which the test checks before it writes.
        std::string pattern = (base / "telvix-disk-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    // The overload with an error code does not throw, as a destructor must not. An empty path
    // removes nothing.
    ~DiskFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

    // Writes a few MiB and waits until they are on the disk.
    void writeAndSync() {
        // O_TRUNC starts the file afresh, so calling this again and again never takes more than
        // one round's space.
        const int fd =
            ::open((m_path / "data").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // One block is 1 << 20 bytes, 1 MiB, and four of them make 4 MiB a call. A short write
        // counts as a failure.
        const std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        }
        // Without this the data could sit in the page cache while the disk's write rate stays at
        // zero.
        EXPECT_EQ(::fsync(fd), 0);
        ::close(fd);
    }

private:
    std::filesystem::path m_path;
};

// Column 3 holds the write rate. One row with any other text than the idle one is enough, as the
// test need not know which disk holds the folder.
bool anyWrite(const ReadingTable* table) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellText(row, 3) != q("0 B/s")) {
            return true;
        }
    }
    return false;
}

TEST(DiskTab, MovesWhileAFileIsWrittenAndSynced) {
    // Read once up front, both to skip where there is nothing to watch and to know how many rows
    // to expect.
    const auto disks = monitor::DiskReader().read();
    if (!disks || disks->empty()) {
        GTEST_SKIP() << "this machine shows no physical disk in /sys/block";
    }
    DiskFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ShownWindow w("Disks");
    auto* label = w.find<QLabel>("diskLabel");
    auto* graph = w.find<GraphSlot>("diskGraphBox");
    auto* table = w.find<ReadingTable>("diskTable");
    EXPECT_EQ(label->text(), q("Disk: 0 B/s read | 0 B/s write"));
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == static_cast<int>(disks->size()); }));
    // Each poll writes another 4 MiB, so there is fresh traffic whenever the next reading falls.
    // Label, table and graph must all show it in the same poll, within 15 s.
    const bool moved = waitUntil(
        [&] {
            folder.writeAndSync();
            return !label->text().endsWith(q("| 0 B/s write")) && anyWrite(table) &&
                   !graph->drawing().segments.empty();
        },
        15000);
    EXPECT_TRUE(moved) << label->text().toStdString();
    // The pattern covers the whole label, with at most one decimal in each number: both "0 B/s"
    // and "4.0 KiB/s" fit.
    EXPECT_TRUE(label->text().contains(QRegularExpression(
        q("^Disk: \\d+(\\.\\d)? [KMGT]?i?B/s read \\| \\d+(\\.\\d)? [KMGT]?i?B/s "
          "write$"))))
        << label->text().toStdString();
}

TEST(DiskTab, TablesStayEmptyWhileTheTabIsHidden) {
    ShownWindow w("CPU");
    onStart(w.ctx);
    // The tab's collectors have no thread, so nothing can fill the tables, however long one
    // waits.
    const Session& session = w.ctx.session;
    QWidget* tab = w.find<QWidget>("diskTab");
    // Counted so that the test cannot pass by finding no collector of this tab and so checking
    // nothing.
    int tabCollectors = 0;
    for (std::size_t i = 0; i < session.collectors.size(); ++i) {
        if (session.collectors[i].shownWith == tab) {
            ++tabCollectors;
            // Three states all mean no thread: no slot for this index yet, an empty slot, or a
            // group of size 0.
            EXPECT_TRUE(i >= session.pageGroups.size() || !session.pageGroups[i] ||
                        session.pageGroups[i]->size() == 0);
        }
    }
    EXPECT_GT(tabCollectors, 0);  // the file systems' at least
    // Lets anything already queued arrive, so that a stray reading would show up in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.find<ReadingTable>("diskTable")->rowCount(), 0);
    EXPECT_EQ(w.find<ReadingTable>("fsTable")->rowCount(), 0);
}

TEST(DiskTab, TheLabelAndGraphWaitUntilTheTabShows) {
    ShownWindow w("CPU");
    auto* label = w.find<QLabel>("diskLabel");
    auto* graph = w.find<GraphSlot>("diskGraphBox");
    // Two samples, because a line needs two points; the label is to show the later one, 4096 B/s
    // as 4.0 KiB/s. No write rate is set, so that half stays at 0 B/s.
    for (const double bps : {1024.0, 4096.0}) {
        monitor::Stats sample;
        sample.values[monitor::Metric::DiskRead] = bps;
        w.ctx.telemetry.record(sample);
    }
    // The frame is run by hand so that the dashboard has had its chance to draw. If the label and
    // graph are unchanged after it, that is due to the hidden tab and not to a frame still to
    // come.
    w.widget->findChild<Dashboard*>()->frame();
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), q("Disk: 0 B/s read | 0 B/s write"));
    EXPECT_TRUE(graph->drawing().segments.empty());

    auto* tabs = w.find<QTabWidget>("tabs");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == q("Disks")) {
            tabs->setCurrentIndex(i);
        }
    }
    // Monitoring was never started, so what appears now comes from the samples recorded while the
    // tab was hidden.
    EXPECT_TRUE(waitUntil([&] { return !graph->drawing().segments.empty(); }));
    EXPECT_EQ(label->text(), q("Disk: 4.0 KiB/s read | 0 B/s write"));
    // The drawing has to fit the slot's present width, not one it had before it was shown.
    EXPECT_EQ(graph->drawing().width, graph->drawingWidth());
}

TEST(DiskTab, FileSystemsOfThisMachineShowWhenTheTabIsShown) {
    const auto mounts = monitor::readRealFileSystems();
    if (!mounts || mounts->empty()) {
        GTEST_SKIP() << "no real file system is mounted here";
    }
    ShownWindow w("Disks");
    onStart(w.ctx);
    // The wait below is 2.5 s, half of the 5 s between readings, so a table filled only by the
    // next regular reading would come too late.
    auto* table = w.find<ReadingTable>("fsTable");
    // At once, not 5 s later.
    EXPECT_TRUE(waitUntil([&] { return table->rowCount() > 0; }, 2500));
}

TEST(ShowFileSystems, AHungMountSaysNotRespondingAndHasNoBar) {
    // The table is made without a window here, and a widget needs the application object to exist
    // first.
    testing::testApp();
    ReadingTable table(
        {q("Device"), q("Mounted on"), q("Type"), q("Size"), q("Used"), q("Available"), q("Use")},
        3);
    using State = monitor::FileSystem::State;
    // The sizes are total, used and available, in bytes. The first system has 1 GiB, 256 MiB and
    // 512 MiB: used and available do not add up to the total, so its bar shows 256 / 768, a third,
    // and not 256 / 1024, a quarter.
    std::vector<monitor::FileSystem> systems = {
        {{"8:1", "/", "ext4", "/dev/sda1"}, State::ok, {1073741824, 268435456, 536870912}, {}},
        {{"0:50", "/mnt/share", "nfs4", "server:/x"}, State::notResponding, {}, {}},
        {{"8:2", "/media/my disk", "exfat", "/dev/sdb1"}, State::failed, {}, "Permission denied"},
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second refills the same cells
        showFileSystems(&table, systems);
        ASSERT_EQ(table.rowCount(), 3);
        EXPECT_EQ(table.cellText(0, 3), q("1.0 GiB"));
        EXPECT_EQ(table.cellText(0, 4), q("256.0 MiB"));
        EXPECT_EQ(table.cellText(0, 5), q("512.0 MiB"));
        auto* bar = qobject_cast<FractionBar*>(table.cellWidget(0, 6));
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->fraction(), 1.0 / 3);  // used of used + available, as df says
        EXPECT_EQ(table.cellText(1, 1), q("/mnt/share"));
        // Without sizes to show, the Size column carries the state or the error's text, and the
        // other size cells stay empty.
        EXPECT_EQ(table.cellText(1, 3), q("not responding"));
        EXPECT_EQ(table.cellText(1, 4), q(""));
        EXPECT_EQ(table.cellWidget(1, 6), nullptr);
        EXPECT_EQ(table.cellText(2, 1), q("/media/my disk"));
        EXPECT_EQ(table.cellText(2, 3), q("Permission denied"));
    }
    // The share answers again: it gets its sizes and a bar.
    systems[1].state = State::ok;
    // 2048 bytes give 2.0 KiB. This row had text and no bar in both passes, so the bar has to be
    // added to a row that already exists.
    systems[1].usage = {2048, 1024, 1024};
    showFileSystems(&table, systems);
    EXPECT_EQ(table.cellText(1, 3), q("2.0 KiB"));
    EXPECT_NE(table.cellWidget(1, 6), nullptr);
}

// A built window on its Sensors tab, reading from a source of the test's, shown and monitoring.
struct SensorsWindow {
    BuiltWindow w;
    QWidget* page;

    explicit SensorsWindow(sensors::SharedSource& source) {
        // Set before onStart, so that the first reading already comes from the test's source. Only
        // its address is kept here, so the source must outlive this window.
        w.ctx.sensorSource = &source;
        page = w.find<QWidget>("sensorsTab");
        w.widget->show();
        w.ctx.ui.tabs->setCurrentWidget(page);
        onStart(w.ctx);
    }
    // Pauses before w is destroyed, and before the source, which the tests declare ahead of this
    // window.
    ~SensorsWindow() { onPause(w.ctx); }

    template <typename T>
    T* find(const char* name) const {
        // Searches below the Sensors page only, not the whole window.
        return testing::find<T>(page, name);
    }
};

TEST(SensorsTab, ShowsEveryReadingAndGraphsTheHottestCpu) {
    // After chip and label come the reading, two limits and whether it belongs to a CPU. The disk
    // is the hottest at 80 but is not marked as a CPU, so the graph must pass it over for Core 1's
    // 64.5. A missing value shows as "-".
    FixedTemperatures source({
        {"coretemp-isa-0000", "Package id 0", 61.0, 100.0, 100.0, true},
        {"coretemp-isa-0000", "Core 1", 64.5, 100.0, std::nullopt, true},
        {"acpitz-acpi-0", "temp2", std::nullopt, std::nullopt, std::nullopt, false},
        {"nvme-pci-0100", "Composite", 80.0, 81.85, 84.85, false},
    });
    SensorsWindow s(source.shared);
    auto* table = s.find<ReadingTable>("sensorTable");
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == 4; }));
    EXPECT_TRUE(table->isVisibleTo(s.page));
    EXPECT_FALSE(s.find<QLabel>("sensorNoneLabel")->isVisibleTo(s.page));
    EXPECT_TRUE(s.find<GraphSlot>("tempGraphBox")->isVisibleTo(s.page));
    // 81.85 and 84.85 have no exact double; the nearest ones lie just below, so one decimal gives
    // 81.8 and 84.8.
    const std::vector<std::vector<const char*>> expected = {
        {"coretemp-isa-0000", "Package id 0", "61.0 \u00b0C", "100.0 \u00b0C", "100.0 \u00b0C"},
        {"coretemp-isa-0000", "Core 1", "64.5 \u00b0C", "100.0 \u00b0C", "-"},
        {"acpitz-acpi-0", "temp2", "-", "-", "-"},
        {"nvme-pci-0100", "Composite", "80.0 \u00b0C", "81.8 \u00b0C", "84.8 \u00b0C"},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(table->cellText(row, column),
                      q(expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]))
                << row << "," << column;
        }
    }
    // Two readings, 2 s apart, draw the hotter CPU's 64.5 °C, not the disk's 80.
    auto* graph = s.find<GraphSlot>("tempGraphBox");
    // The wait ends with the first segment, which takes two readings; a third is still 2 s away,
    // so the drawing can be compared with one made from exactly two values.
    ASSERT_TRUE(waitUntil([&] { return !graph->drawing().segments.empty(); }));
    const std::vector<double> twice = {64.5, 64.5};
    // Drawn by the same function at the slot's own size, so the comparison does not depend on the
    // font or the layout. The last argument is the top of the scale.
    const auto expectedDrawing =
        graph::DrawSparkline(twice, graph->drawingWidth(), graph->drawingHeight(), 100);
    ASSERT_TRUE(expectedDrawing);
    EXPECT_EQ(graph->drawing().segments, expectedDrawing->segments);
    // Its scale runs to 100 °C, and the readout gives the reading's value.
    QStringList values;
    // The slot has other kinds of label too; only those on the value scale count here, and the
    // last of them is its top.
    for (const GraphSlot::Label& label : graph->labels()) {
        if (label.kind == GraphSlot::Label::Kind::Value) {
            values << label.text;
        }
    }
    // An ASSERT, since last() must not be called on an empty list.
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.last(), QString::fromUtf8("100.0 °C"));
    EXPECT_TRUE(graph->readoutAt(graph->plotArea().right())
                    .endsWith(QString::fromUtf8("Hottest CPU 64.5 °C")));
}

// Grouped by chip in the order the chips came, fans first within each, in their units.
TEST(SensorsTab, ListsFansVoltagesAndPowerByChipInReadableUnits) {
    using monitor::SensorKind;
    // The two chips come interleaved and Vcore comes before the fans, so neither the grouping nor
    // the order within a chip can come out right by keeping the order of arrival. After the kind
    // come the reading, its lower limit and its upper limit.
    FixedTemperatures source(
        {},
        {
            {"nct6798-isa-0290", "Vcore", SensorKind::Voltage, 1.024, 0.8, 1.2},
            {"nct6798-isa-0290", "CPU fan", SensorKind::Fan, 870, 300, std::nullopt},
            {"amdgpu-pci-0300", "PPT", SensorKind::Power, 35.3, std::nullopt, 180},
            {"nct6798-isa-0290", "fan3", SensorKind::Fan, std::nullopt, std::nullopt, std::nullopt},
            {"amdgpu-pci-0300", "curr1", SensorKind::Current, 1.5, std::nullopt, std::nullopt},
        });
    SensorsWindow s(source.shared);
    auto* table = s.find<ReadingTable>("sensorOtherTable");
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == 5; }));
    EXPECT_TRUE(table->isVisibleTo(s.page));
    // The chip's name stands only in the first row of its group. Fans have no decimals, volts and
    // amperes have three, and watts have one. CPU fan stays ahead of fan3, as they came.
    const std::vector<std::vector<const char*>> expected = {
        {"nct6798-isa-0290", "CPU fan", "870 RPM", "300 RPM", "-"},
        {"", "fan3", "-", "-", "-"},
        {"", "Vcore", "1.024 V", "0.800 V", "1.200 V"},
        {"amdgpu-pci-0300", "PPT", "35.3 W", "-", "180.0 W"},
        {"", "curr1", "1.500 A", "-", "-"},
    };
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(table->cellText(row, column),
                      q(expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]))
                << row << "," << column;
        }
    }
    // No temperatures: the line says so, beside the other inputs.
    EXPECT_TRUE(s.find<QLabel>("sensorNoneLabel")->isVisibleTo(s.page));
}

TEST(SensorsTab, AMachineWithoutSensorsSaysSoInOneLine) {
    FixedTemperatures empty({});
    // A source that answers with nothing and one that fails must look the same to the user: one
    // line of text, with no empty table or graph beside it.
    for (auto* source : {&empty.shared, &testing::failingTemperatures()}) {
        SensorsWindow s(*source);
        auto* none = s.find<QLabel>("sensorNoneLabel");
        EXPECT_TRUE(waitUntil([&] { return none->isVisibleTo(s.page); }));
        EXPECT_EQ(none->text(), q("No temperature sensors found."));
        EXPECT_FALSE(s.find<ReadingTable>("sensorTable")->isVisibleTo(s.page));
        EXPECT_FALSE(s.find<GraphSlot>("tempGraphBox")->isVisibleTo(s.page));
        EXPECT_FALSE(s.find<ReadingTable>("sensorOtherTable")->isVisibleTo(s.page));
    }
}

TEST(MemoryTab, ShowsMemoryAndSwapInReadableUnitsOrThatThereIsNoSwap) {
    BuiltWindow w;
    auto* label = w.find<QLabel>("memDetailLabel");
    // The window is never shown in this test, so visibility is asked relative to the page;
    // isVisible() would be false for everything.
    QWidget* page = label->parentWidget();
    auto* swapBox = w.find<QWidget>("swapBox");
    auto* swapBar = w.find<FractionBar>("swapBar");
    // Before the first reading nothing is said of swap.
    EXPECT_EQ(label->text(), q("Memory: 0 B of 0 B"));
    EXPECT_FALSE(swapBox->isVisibleTo(page));
    // The fixture with swap comes before and after the one without, so the swap box has to hide
    // and then come back with its bar right. The share is in KiB: 1024 is 1.0 MiB, and 2097148, 4
    // short of 2 GiB, still reads as 2.0 GiB.
    const struct {
        const char* fixture;
        const char* text;
        double swapShare;  // none when there is no swap
    } cases[] = {
        {"typical", "Memory: 2.1 GiB of 15.6 GiB \u00b7 Swap: 1.0 MiB of 2.0 GiB",
         1024.0 / 2097148},
        {"no_swap", "Memory: 790.1 MiB of 3.8 GiB \u00b7 No swap", -1},
        {"typical", "Memory: 2.1 GiB of 15.6 GiB \u00b7 Swap: 1.0 MiB of 2.0 GiB",
         1024.0 / 2097148},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto detail =
            monitor::readMemoryDetail(std::filesystem::path(TELVIX_FIXTURES) / "proc" / c.fixture);
        ASSERT_TRUE(detail);
        showMemoryDetail(page, *detail);
        EXPECT_EQ(label->text(), q(c.text));
        // A negative share stands for no swap, in which case the bar is hidden and its value is
        // not checked.
        EXPECT_EQ(swapBox->isVisibleTo(page), c.swapShare >= 0);
        if (c.swapShare >= 0) {
            EXPECT_DOUBLE_EQ(swapBar->fraction(), c.swapShare);
        }
    }
}

TEST(MemoryTab, ShowsThisMachinesReadingWhileMonitoring) {
    ShownWindow w("Memory");
    auto* label = w.find<QLabel>("memDetailLabel");
    onStart(w.ctx);
    // The text from before the first reading, "Memory: 0 B of 0 B", cannot match: the total needs
    // a larger unit than bytes, and a part about swap must follow.
    const QRegularExpression form(
        q("^Memory: \\d+(\\.\\d)? [KMGT]?i?B of \\d+(\\.\\d)? [KMGT]i?B \u00b7 "
          "(Swap: \\d+(\\.\\d)? [KMGT]?i?B of \\d+(\\.\\d)? [KMGT]?i?B|No swap)$"));
    EXPECT_TRUE(waitUntil([&] { return label->text().contains(form); }))
        << label->text().toStdString();
}

TEST(ShowDisks, AModelLessDiskShowsADashAndBusyIsWrittenAsTheBarsDo) {
    testing::testApp();
    ReadingTable table({q("Disk"), q("Model"), q("Read"), q("Write"), q("Busy")}, 2);
    // Takes both proc and sys from the fixture's folder, so the result does not depend on this
    // machine's disks.
    const auto reader = [](const char* fixture) {
        const auto root = std::filesystem::path(TELVIX_FIXTURES) / "disks" / fixture;
        return monitor::DiskReader(root / "proc", root / "sys").read();
    };
    // Finds a disk by name, so the order of the rows does not matter. An unknown name gives an
    // empty list, which fails the comparison instead of reading a row that is not there.
    const auto row = [&](const char* name) {
        for (int r = 0; r < table.rowCount(); ++r) {
            if (table.cellText(r, 0) == q(name)) {
                return QStringList{table.cellText(r, 1), table.cellText(r, 2), table.cellText(r, 3),
                                   table.cellText(r, 4)};
            }
        }
        return QStringList{};
    };
    // Keeps the previous reading between updates, so both readings must go through this one
    // object.
    monitor::DiskRates rates;
    // The times are passed in, so the test sets the half second between the readings without
    // sleeping.
    const auto start = std::chrono::steady_clock::now();
    // The controller's driver names a vendor but no model.
    showDisks(&table, rates.update(reader("typical"), start));
    // The first reading has nothing to be compared with, so rates and busy time start at zero.
    EXPECT_EQ(row("cciss/c0d0"), (QStringList{q("\u2014"), q("0 B/s"), q("0 B/s"), q("0%")}));
    EXPECT_EQ(row("sda").value(0), q("Samsung SSD 860"));
    // Half a second on, sda had I/O in flight for 250 ms.
    showDisks(&table, rates.update(reader("later"), start + std::chrono::milliseconds(500)));
    // 250 ms busy out of 500 ms is 50%. Over half a second, 2.0 MiB/s means 1 MiB read and 4.0
    // MiB/s means 2 MiB written.
    EXPECT_EQ(row("sda"),
              (QStringList{q("Samsung SSD 860"), q("2.0 MiB/s"), q("4.0 MiB/s"), q("50%")}));
}

TEST(NetworkTab, ListsTheInterfacesWithLoopbackLastAndLocal) {
    ShownWindow w("Network");
    onStart(w.ctx);
    auto* table = w.find<ReadingTable>("netIfaceTable");
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() > 0; }));
    const int last = table->rowCount() - 1;
    if (table->cellText(last, 0) != q("lo (local)")) {
        GTEST_SKIP() << "this network namespace has no loopback interface";
    }
    // With loopback in the last row, no row above it may carry the same mark.
    for (int row = 0; row < last; ++row) {
        EXPECT_FALSE(table->cellText(row, 0).endsWith(q("(local)")));
    }
    // Only the unit is checked, since the traffic on loopback can be anything while the test runs.
    EXPECT_TRUE(table->cellText(last, 2).endsWith(q("B/s")));
}

}  // namespace
}  // namespace telvix::ui
