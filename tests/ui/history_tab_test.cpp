/*
 * Runs whole windows against a history file on disk and checks what they list, draw, record, clear
 * and export. Tests that need earlier data write it first through a short-lived writer and only
 * then build the window, because the window takes over the recording. What the window does in the
 * background is awaited with waitUntil, which also turns the event loop; what a click must change
 * at once is checked without a wait. Results are read from the widgets or from the file through a
 * separate reader. The closing tests check time marks and a lone graph's readout, with no file
 * involved.
 */
#include "ui/tabs/history_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <fstream>
#include <memory>
#include <sstream>

#include "../snapshot/test_sinks.h"
#include "built_window.h"
#include "fixed_temperatures.h"
#include "history/history_file.h"
#include "history/writer.h"
#include "monitor/memory_detail.h"
#include "monitor/registry.h"
#include "snapshot/profile_parser.h"
#include "snapshot/writers.h"
#include "snapshot_test_support.h"
#include "ui/export/stored_snapshot_model.h"
#include "ui/widgets/history_graph.h"

namespace telvix::ui {
namespace {

using namespace std::chrono;
using testing::BuiltWindow;
using testing::FixedTemperatures;
using testing::historyGraph;
using testing::waitUntil;

// The history file the window opens, emptied before each test.
class HistoryTabTest : public ::testing::Test {
protected:
    // Removes the whole folder rather than the one file, so nothing kept beside the history
    // reaches the next test; a folder that does not exist yet is no error. This runs once per
    // test, so a test that needs several fresh histories has to clear the folder itself.
    void SetUp() override {
        testing::testApp();
        std::filesystem::remove_all(history::defaultHistoryFile().parent_path());
    }

    // An earlier run: minutes of samples over the last quarter hour and snapshots on two days.
    static void seedEarlierRun() {
        // The writer lives only as long as this function. It has to be gone before a window is
        // built, or the window would find the history already being recorded and show it
        // read-only. A failed ASSERT leaves just this helper: the calling test carries on.
        auto opened = history::openForWriting(history::defaultHistoryFile(), system_clock::now());
        ASSERT_TRUE(opened) << opened.error().message;
        auto writer = history::Writer::start(std::move(opened->db), common::Timestamp::now());
        ASSERT_TRUE(writer);
        std::vector<history::SampleRow> samples;
        // The samples run from 15 to about 5 minutes ago: 120 rows, 5 s apart, filling ten
        // minutes. The start is cut to a whole minute, so none of the ten is split across a minute
        // boundary.
        const auto start = floor<minutes>(system_clock::now()) - minutes(15);
        for (int i = 0; i < 10 * 60; i += 5) {
            history::SampleRow row{.TS = common::Timestamp::local(start + seconds(i)),
                                   .values = {}};
            // CPU cycles through 40, 45, 50 and 55, and NetDown climbs to 1000 * 595 = 595000. The
            // other values stay unset, which is what lets a test expect an upload plot without
            // lines and a disk graph without readings.
            row[history::Value::Cpu] = 40 + i % 20;
            row[history::Value::NetDown] = 1000.0 * i;
            samples.push_back(row);
        }
        const snapshot::SharedText text("Kernel: 6.1");
        const auto map = std::make_shared<const snapshot::ProfileMap>(
            snapshot::parseProfileText(text.view(), false));
        const auto snap = [&](system_clock::time_point t, double cpu) {
            return snapshot::Snapshot{.TS = common::Timestamp::local(t),
                                      .CPU = cpu,
                                      .RAM = 50,
                                      .NetUpBps = 1,
                                      .NetDownBps = 2,
                                      .Profile = map,
                                      .ProfileText = text};
        };
        // Noon is in UTC and today's may still lie ahead of the clock. Written in this order to an
        // empty file, yesterday's pair gets ids 1 and 2 and today's snapshot id 3; the day export
        // test counts on that.
        const auto noon = floor<days>(system_clock::now()) + hours(12);
        ASSERT_TRUE(writer->write(
            samples,
            std::vector{snap(noon - days(1), 11), snap(noon - days(1) + 1s, 12), snap(noon, 13)}));
    }

    // Snapshots of an earlier run at one second apart from noon yesterday, the first with cpu 0.
    static void seedDay(int count) {
        auto opened = history::openForWriting(history::defaultHistoryFile(), system_clock::now());
        ASSERT_TRUE(opened) << opened.error().message;
        auto writer = history::Writer::start(std::move(opened->db), common::Timestamp::now());
        ASSERT_TRUE(writer);
        std::vector<snapshot::Snapshot> snaps;
        const auto noon = floor<days>(system_clock::now()) - days(1) + hours(12);
        // Snapshot i gets CPU i and, in an empty file, id i + 1. With a count of 5000 the newest
        // has CPU 4999 and id 5000, so row r of the newest-first list is id 5000 - r.
        for (int i = 0; i < count; ++i) {
            snaps.push_back({.TS = common::Timestamp::local(noon + seconds(i)),
                             .CPU = static_cast<double>(i),
                             .RAM = 50,
                             .Profile = nullptr,
                             .ProfileText = {}});
        }
        ASSERT_TRUE(writer->write({}, snaps));
    }

    static void showHistory(BuiltWindow& w) {
        w.ctx.ui.tabs->setCurrentWidget(w.find<QWidget>("historyTab"));
    }

    static QTreeView* snapList(BuiltWindow& w) { return w.find<QTreeView>("historySnapList"); }

    // Shows the History tab and waits for its list of days.
    static QAbstractItemModel& listedDays(BuiltWindow& w, int days) {
        showHistory(w);
        QAbstractItemModel& model = *snapList(w)->model();
        // An EXPECT, because gtest's ASSERT can only return from a function without a result.
        // After a timeout the caller goes on with whatever the model holds.
        EXPECT_TRUE(waitUntil([&] { return model.rowCount() == days; }));
        return model;
    }
};

TEST_F(HistoryTabTest, ListsEarlierRunsByDayNewestFirstAndGraphsTheirMinutes) {
    seedEarlierRun();
    BuiltWindow w;
    auto* range = w.find<QComboBox>("historyRange");
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->count(), 4);
    QAbstractItemModel& model = listedDays(w, 2);
    // Row 0 is today with its one snapshot, row 1 yesterday with two; the number in brackets is
    // the day's count.
    EXPECT_TRUE(model.index(0, 0).data().toString().endsWith(QStringLiteral(" (1)")));
    const QModelIndex yesterday = model.index(1, 0);
    EXPECT_TRUE(yesterday.data().toString().endsWith(QStringLiteral(" (2)")));
    ASSERT_EQ(model.rowCount(yesterday), 2);
    // The number of child rows is right before the day is opened, but their texts come later, so
    // the count is asserted at once and the text is awaited.
    snapList(w)->expand(yesterday);
    // Newest first, written like the rows of the Snapshots tab.
    EXPECT_TRUE(waitUntil([&] {
        return model.index(0, 0, yesterday)
            .data()
            .toString()
            .contains(QStringLiteral(" | CPU 12.0% | RAM 50.0% | DN 2 B/s | UP 1 B/s"));
    }));

    const auto& cpu = *historyGraph(w, monitor::kGraphs[0]);
    // This is the only wait for graph data here: the checks on the other graphs below rely on
    // their data being in place once the CPU line is.
    ASSERT_TRUE(waitUntil([&] { return !cpu.plots().empty() && !cpu.plots()[0].lines.empty(); }));
    EXPECT_EQ(cpu.valueMax(), 100);
    const auto& net = *historyGraph(w, monitor::kGraphs[2]);
    // An unrecorded value keeps its plot, just without lines, so download stays at index 0 and
    // upload at index 1.
    ASSERT_EQ(net.plots().size(), 2u);
    EXPECT_FALSE(net.plots()[0].lines.empty());  // download was recorded
    EXPECT_TRUE(net.plots()[1].lines.empty());   // upload was not
    EXPECT_EQ(net.valueMax(), 1e6);              // 595 kB/s at most, on a 1, 2, 5 scale
    EXPECT_EQ(historyGraph(w, monitor::kGraphs[3])->valueMax(),
              100);  // no disk readings: the least top
}

TEST_F(HistoryTabTest, AnAlertIsMarkedOnEveryGraphAtItsMinute) {
    const auto minute = floor<minutes>(system_clock::now()) - minutes(5);
    {
        // The inner block ends the writer's life before the window below opens the same file.
        auto opened = history::openForWriting(history::defaultHistoryFile(), system_clock::now());
        ASSERT_TRUE(opened) << opened.error().message;
        auto writer = history::Writer::start(std::move(opened->db), common::Timestamp::now());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(
            {}, {},
            std::vector{history::AlertRow{.TS = common::Timestamp::local(minute + seconds(42)),
                                          .rule = "cpuBusy",
                                          .value = 97,
                                          .threshold = 90,
                                          .subject = ""}}));
    }
    BuiltWindow w;
    showHistory(w);
    // The alert fired 42 s into its minute but is expected at the start of it: one at 10:07:42 is
    // marked at 10:07:00. Whole seconds fit a double exactly, so the marks can be compared with
    // ==.
    const double expected = duration<double>(minute.time_since_epoch()).count();
    for (const monitor::GraphDef& def : monitor::kGraphs) {
        const auto* graph = historyGraph(w, def);
        ASSERT_TRUE(waitUntil([&] { return !graph->alertMarks().empty(); }));
        EXPECT_EQ(graph->alertMarks(), std::vector<double>{expected});
    }
}

// Every process is read only while a session runs with recording on: an idle window reads none.
TEST_F(HistoryTabTest, ProcessesAreReadOnlyWhileMonitoringAndRecording) {
    BuiltWindow w;
    auto* record = w.find<QCheckBox>("recordHistoryCheck");
    // Recording starts some time after the window is built, hence the wait. From here on each
    // click or change of the check box has to take effect before the call returns, so nothing
    // below waits.
    ASSERT_TRUE(waitUntil([&] { return w.ctx.history.recording(); }));
    EXPECT_FALSE(w.ctx.history.collectingProcesses());
    w.find<QPushButton>("startBtn")->click();
    EXPECT_TRUE(w.ctx.history.collectingProcesses());
    record->setChecked(false);
    EXPECT_FALSE(w.ctx.history.collectingProcesses());
    record->setChecked(true);
    EXPECT_TRUE(w.ctx.history.collectingProcesses());
    w.find<QPushButton>("pauseBtn")->click();
    EXPECT_FALSE(w.ctx.history.collectingProcesses());
}

TEST_F(HistoryTabTest, RecordsTheSessionsSamplesAndSnapshots) {
    BuiltWindow w;
    ASSERT_TRUE(w.find<QCheckBox>("recordHistoryCheck")->isChecked());
    w.find<QPushButton>("startBtn")->click();
    // A first reading has to exist before the snapshot is taken; until then the time of the last
    // stats is zero.
    ASSERT_TRUE(waitUntil([&] { return !w.ctx.telemetry.lastStats().TS.isZero(); }));
    w.find<QPushButton>("snapBtn")->click();
    // Opens a new reader for each poll and counts a file that can't be opened as 0, so the wait
    // below simply goes on until the snapshot is stored.
    auto storedSnapshots = [] {
        auto reader = history::Reader::open(history::defaultHistoryFile());
        return reader ? reader->database().queryInt("SELECT COUNT(*) FROM snapshots").value_or(0)
                      : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return storedSnapshots() == 1; }));
    auto reader = history::Reader::open(history::defaultHistoryFile());
    ASSERT_TRUE(reader);
    EXPECT_TRUE(waitUntil([&] {
        return reader->database().queryInt("SELECT COUNT(*) FROM samples").value_or(0) > 0;
    }));
    // Every reading the sampler takes is kept, and swap where the machine has some.
    const auto memory = monitor::readMemoryDetail();
    // Whether swap_pct should be filled depends on the machine, so the query is picked at run
    // time: with swap a NULL counts as a wrong row, without swap a value does.
    ASSERT_TRUE(memory);
    const bool swap = memory->swapTotal > 0;
    // The query counts rows that break the rule, so 0 is the pass. A query that fails gives -1 and
    // can't be taken for one.
    EXPECT_EQ(reader->database()
                  .queryInt(swap ? "SELECT COUNT(*) FROM samples WHERE cpu_pct IS NULL OR ram_pct "
                                   "IS NULL OR net_up_bps IS NULL OR net_down_bps IS NULL OR "
                                   "disk_read_bps IS NULL OR disk_write_bps IS NULL OR swap_pct IS "
                                   "NULL"
                                 : "SELECT COUNT(*) FROM samples WHERE cpu_pct IS NULL OR ram_pct "
                                   "IS NULL OR net_up_bps IS NULL OR net_down_bps IS NULL OR "
                                   "disk_read_bps IS NULL OR disk_write_bps IS NULL OR swap_pct IS "
                                   "NOT NULL")
                  .value_or(-1),
              0);
    EXPECT_EQ(w.find<QLabel>("historyStatus")->text(), QStringLiteral("Recording history."));

    // Off: captures stay in the session only.
    w.find<QCheckBox>("recordHistoryCheck")->setChecked(false);
    EXPECT_EQ(w.find<QLabel>("historyStatus")->text(), QStringLiteral("History recording is off."));
    w.find<QPushButton>("snapBtn")->click();
    QCoreApplication::processEvents();
    // With recording off, recordSnapshot turns the snapshot down and says so by returning false.
    EXPECT_FALSE(w.ctx.history.recordSnapshot(
        snapshot::Snapshot{.TS = common::Timestamp::now(), .Profile = nullptr, .ProfileText = {}}));
    // Leaves the box checked, as the test found it; SetUp clears only the history folder.
    w.find<QCheckBox>("recordHistoryCheck")->setChecked(true);
}

// The recorded samples that meet the condition; -1 while there is no history.
std::int64_t samplesWhere(const std::string& condition) {
    // The condition goes into the SQL text as it is, so callers pass fixed strings. A file that
    // can't be opened and a query that fails both give -1: waits for a number of rows go on, and
    // checks for exactly 0 fail instead of passing on missing data.
    auto reader = history::Reader::open(history::defaultHistoryFile());
    return reader ? reader->database()
                        .queryInt(("SELECT COUNT(*) FROM samples WHERE " + condition).c_str())
                        .value_or(-1)
                  : -1;
}

// The Sensors tab in view and the history recording share one open source; the samples carry
// its hottest processor reading, not the hotter disk's.
TEST_F(HistoryTabTest, SamplesCarryTheHottestCpuTemperatureOfTheSharedSource) {
    // Declared before the window, so it is destroyed after it; the window keeps a pointer to its
    // shared part. Of the processor readings 64.5 is the higher, while the disk's 80.0 would win
    // if all chips were compared.
    FixedTemperatures source({
        {"coretemp-isa-0000", "Package id 0", 61.0, 100.0, 100.0, true},
        {"coretemp-isa-0000", "Core 1", 64.5, 100.0, 100.0, true},
        {"nvme-pci-0100", "Composite", 80.0, 81.85, 84.85, false},
    });
    BuiltWindow w;
    w.ctx.sensorSource = &source.shared;
    w.widget->show();
    w.ctx.ui.tabs->setCurrentWidget(w.find<QWidget>("sensorsTab"));
    ASSERT_TRUE(waitUntil([&] { return w.ctx.history.recording(); }));
    w.find<QPushButton>("startBtn")->click();
    // The two users are the Sensors tab and the history recording. The source is still opened just
    // once, because the second user joins the one already open.
    EXPECT_TRUE(waitUntil([&] { return source.shared.users() == 2; }));
    EXPECT_EQ(source.opens, 1);
    // 64.5 has an exact binary form, so comparing the stored value with = in SQL is reliable; a
    // reading such as 64.3 would depend on rounding.
    ASSERT_TRUE(waitUntil([] { return samplesWhere("temp_c = 64.5") > 0; }));
    w.find<QPushButton>("pauseBtn")->click();
    // Pausing has to release both holds before click() returns, although the Sensors tab is still
    // in view.
    EXPECT_EQ(source.shared.users(), 0);
    // The disk's hotter reading is never taken.
    EXPECT_EQ(samplesWhere("temp_c IS NOT NULL AND temp_c <> 64.5"), 0);
}

// No sensors, libsensors failing, or only chips that are no processor: the column stays empty,
// and the history looks at the source once, not every period.
TEST_F(HistoryTabTest, WithoutAProcessorReadingTheTemperatureStaysEmpty) {
    FixedTemperatures none({});
    FixedTemperatures diskOnly({{"nvme-pci-0100", "Composite", 38.85, 81.85, 84.85, false}});
    // The null entry stands for the failing source, which has no counters to check. It needs the
    // cast because the list's elements must share one type, and a bare nullptr has a type of its
    // own.
    for (auto* source : {&none, &diskOnly, static_cast<FixedTemperatures*>(nullptr)}) {
        // SetUp ran once for all three rounds. Without this, rows from the round before would
        // count towards the six below and the wait could end too early.
        std::filesystem::remove_all(history::defaultHistoryFile().parent_path());
        BuiltWindow w;
        w.ctx.sensorSource = source ? &source->shared : &testing::failingTemperatures();
        ASSERT_TRUE(waitUntil([&] { return w.ctx.history.recording(); }));
        w.find<QPushButton>("startBtn")->click();
        // Past the temperature's second period.
        ASSERT_TRUE(waitUntil([] { return samplesWhere("temp_c IS NULL") >= 6; }));
        EXPECT_EQ(samplesWhere("temp_c IS NOT NULL"), 0);
        if (source) {
            // One read although at least six samples were stored: a source without a processor
            // reading is given up, not asked again, and the history keeps no hold on it.
            EXPECT_EQ(source->reads, 1);
            EXPECT_EQ(source->shared.users(), 0);
        }
        w.find<QPushButton>("pauseBtn")->click();
    }
}

TEST_F(HistoryTabTest, ClearHistoryAsksFirst) {
    seedEarlierRun();
    BuiltWindow w;
    // Returns -1 when the file can't be read, so neither the check for 3 after Cancel nor the wait
    // for 0 after Yes can be met by a failed read.
    auto stored = [] {
        auto reader = history::Reader::open(history::defaultHistoryFile());
        return reader ? reader->database().queryInt("SELECT COUNT(*) FROM snapshots").value_or(-1)
                      : -1;
    };
    ASSERT_EQ(stored(), 3);
    // Waits until the window has begun its own recording run, so the clearing is asked of a
    // history that is already open for writing.
    ASSERT_TRUE(waitUntil([&] { return w.ctx.history.run().has_value(); }));
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Yes}) {
        w.find<QPushButton>("clearHistoryBtn")->click();
        QMessageBox* box = nullptr;
        // The box appears some time after the click. Asking for visibility as well as the name
        // keeps the test from pressing a button on a box that is not on screen.
        ASSERT_TRUE(waitUntil([&] {
            box = w.widget->findChild<QMessageBox*>(QStringLiteral("clearHistoryConfirm"));
            return box != nullptr && box->isVisible();
        }));
        box->button(answer)->click();
        QCoreApplication::processEvents();
        // Events are run before this check, so a deletion wrongly started by Cancel gets a chance
        // to show. Only Yes leads to a deletion, and that is awaited after the loop.
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(stored(), 3);
        }
    }
    EXPECT_TRUE(waitUntil([&] { return stored() == 0; }));
}

TEST_F(HistoryTabTest, SnapshotsAreKeptUntilARetentionIsSet) {
    BuiltWindow w;
    auto* spin = w.find<QSpinBox>("snapshotRetentionSpin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->text(), QStringLiteral("ever"));
    // Keeping snapshots for ever is an empty optional, not a very large number of days. An empty
    // optional also compares unequal to days(90), so the check after setValue can't pass by
    // accident.
    EXPECT_FALSE(w.ctx.history.retention().snapshots);
    spin->setValue(90);
    EXPECT_EQ(w.ctx.history.retention().snapshots, days(90));
    // The minutes have a limit of their own, which the snapshot setting must leave alone.
    EXPECT_EQ(w.ctx.history.retention().minutes, days(30));
}

// The exports open Qt's file dialog, whose own threads the thread sanitizer run leaves out.
class HistoryExportTest : public HistoryTabTest {};

// A selected day exports all of its snapshots with the session's writers, byte for byte; a
// cancelled dialog leaves the next export working.
TEST_F(HistoryExportTest, ASelectedDayExportsAllItsSnapshots) {
    seedEarlierRun();
    BuiltWindow w;
    QAbstractItemModel& model = listedDays(w, 2);
    // Only the day's row is selected and the day is never opened, so the export has to find the
    // snapshots itself rather than take them from rows in view.
    snapList(w)->selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"historyExportCSVBtn", "historyExportJSONBtn"}) {
        w.find<QPushButton>(name)->click();
        QFileDialog* cancelled = testing::waitForVisible<QFileDialog>(w.widget.get());
        ASSERT_NE(cancelled, nullptr) << name;
        cancelled->reject();
        // The cancelled dialog must be gone before the next click, or waitForVisible could return
        // the old dialog instead of the new one.
        ASSERT_TRUE(waitUntil([&] { return testing::noneVisible<QFileDialog>(w.widget.get()); }));
    }
    w.find<QPushButton>("historyExportJSONBtn")->click();
    QFileDialog* dialog = testing::waitForVisible<QFileDialog>(w.widget.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(
        testing::fileNameEdit(dialog)->text().startsWith(QStringLiteral("telvix_snapshot_")));
    const QString path = dir.filePath(QStringLiteral("day.json"));
    testing::acceptSave(dialog, path);
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();

    auto reader = history::Reader::open(history::defaultHistoryFile());
    ASSERT_TRUE(reader);
    // Yesterday's two snapshots, the first ones written to the empty file. Today's has id 3 and
    // must not be in the export.
    const std::vector<std::int64_t> ids{1, 2};
    auto stored = reader->loadSnapshots(ids);
    ASSERT_TRUE(stored);
    snapshot::StringSink expected;
    snapshot::writeSnapshotsJSON(expected, *stored);
    EXPECT_EQ(bytes.str(), expected.text());
    // The expected text comes from the same reader and writer as the export, so this compares with
    // a value known from the seeding: the second snapshot's CPU of 12.
    EXPECT_NE(bytes.str().find("\"cpu_pct\": 12"), std::string::npos);
}

// A day far longer than a page: selecting it takes in all of its snapshots as one range and
// loads only the rows in view; the whole day, and a stretch of it never shown, export in full.
TEST_F(HistoryExportTest, ALongDayIsCountedNotLoaded) {
    constexpr int kSnapshots = 5000;
    seedDay(kSnapshots);
    BuiltWindow w;
    w.widget->show();
    QAbstractItemModel& model = listedDays(w, 1);
    QTreeView* list = snapList(w);
    QItemSelectionModel& selection = *list->selectionModel();
    const QModelIndex day = model.index(0, 0);
    ASSERT_EQ(model.rowCount(day), kSnapshots);
    selection.select(day, QItemSelectionModel::ClearAndSelect);
    list->expand(day);
    EXPECT_TRUE(selection.isSelected(model.index(kSnapshots - 1, 0, day)));
    // At most two ranges: the day's own row and one that spans its 5000 children. A range per
    // snapshot would make selecting a long day slow.
    EXPECT_LE(selection.selection().size(), 2);
    // Newest first: the top row is the last one stored.
    EXPECT_TRUE(waitUntil([&] {
        return model.index(0, 0, day).data().toString().contains(QStringLiteral("CPU 4999.0%"));
    }));
    // The cast holds only while the list's model is a StoredSnapshotModel itself; a proxy put in
    // between would make it undefined behaviour.
    EXPECT_LE(static_cast<StoredSnapshotModel&>(model).pagesHeld(), 2u);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Compared whole, not printed: thousands of lines.
    const auto exported = [&](const char* button, const QString& name) {
        w.find<QPushButton>(button)->click();
        QFileDialog* dialog = testing::waitForVisible<QFileDialog>(w.widget.get());
        EXPECT_NE(dialog, nullptr);
        const QString path = dir.filePath(name);
        // This lambda returns a string, so it can't use ASSERT. Without a dialog the failure is
        // already recorded, and the comparison below is made with whatever the path yields.
        if (dialog) {
            testing::acceptSave(dialog, path);
        }
        return testing::fileBytes(path).toStdString();
    };
    auto reader = history::Reader::open(history::defaultHistoryFile());
    ASSERT_TRUE(reader);
    // Takes both ends in, so 4401 to 4700 is 300 ids. value() throws if the load fails, which
    // gtest reports as a failure of the test.
    const auto storedBetween = [&](std::int64_t first, std::int64_t last) {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = first; id <= last; ++id) {
            ids.push_back(id);
        }
        return reader->loadSnapshots(ids).value();
    };
    snapshot::StringSink wholeDay;
    snapshot::writeSnapshotsCSV(wholeDay, storedBetween(1, kSnapshots));
    EXPECT_TRUE(exported("historyExportCSVBtn", QStringLiteral("day.csv")) == wholeDay.text());

    // Rows 300 to 599 from the top, never shown: ids 4700 down to 4401.
    selection.select(QItemSelection(model.index(300, 0, day), model.index(599, 0, day)),
                     QItemSelectionModel::ClearAndSelect);
    snapshot::StringSink stretch;
    snapshot::writeSnapshotsJSON(stretch, storedBetween(4401, 4700));
    EXPECT_TRUE(exported("historyExportJSONBtn", QStringLiteral("stretch.json")) == stretch.text());
    // Exporting 5000 and then 300 snapshots must not fill the list's model: the exports read the
    // file without leaving their rows in its pages.
    EXPECT_LE(static_cast<StoredSnapshotModel&>(model).pagesHeld(), 2u);
}

TEST_F(HistoryExportTest, ARangeExportsTheRecordedSamples) {
    seedEarlierRun();
    BuiltWindow w;
    // The range at index 0 has to reach back at least a quarter of an hour, or the seeded minutes
    // would be missing from the file.
    w.find<QComboBox>("historyRange")->setCurrentIndex(0);
    w.find<QComboBox>("historyCsvResolution")->setCurrentIndex(1);
    w.find<QPushButton>("historyExportRangeBtn")->click();
    QFileDialog* dialog = testing::waitForVisible<QFileDialog>(w.widget.get());
    ASSERT_NE(dialog, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("range.csv"));
    testing::acceptSave(dialog, path);
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string header;
    std::getline(in, header);
    // Average, least and greatest columns show that this resolution writes one row per minute
    // instead of the single samples.
    EXPECT_TRUE(header.starts_with("time,cpu_pct_avg,cpu_pct_min,cpu_pct_max,ram_pct_avg"));
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        ++rows;
    }
    // Samples fill minutes 0 to 9. A minute is complete only once a later one has begun, so minute
    // 9 is left out.
    EXPECT_EQ(rows, 9);  // ten minutes recorded, the last one still open
}

// A second window stands for a second Telvix: it reads the history but leaves the writing to
// the first, and says so.
// The x at which the graph shows the sample of the minute starting at `minute`.
std::optional<int> xOfMinute(const HistoryGraph& graph, system_clock::time_point minute) {
    // A minute's sample is drawn at its middle: the one for 10:07 sits at 10:07:30. Both sides are
    // whole seconds, so the exact comparison below works.
    const double t = duration<double>((minute + seconds(30)).time_since_epoch()).count();
    const QRect area = graph.plotArea();
    // Tries each column of the plot and takes the leftmost that shows the sample. While the graph
    // has no data no column matches, so callers can poll until there is a result.
    for (int x = area.left(); x <= area.right(); ++x) {
        if (graph.sampleAt(x) == t) {
            return x;
        }
    }
    return std::nullopt;
}

// Delivers the event straight to the graph, so its handler has run when this returns. The height
// is the middle of the plot, as only x matters to the callers. A move carries no button; a press
// carries the left one, and no release follows.
void mouseAt(HistoryGraph& graph, QEvent::Type type, int x) {
    const QPointF at(x, graph.plotArea().center().y());
    QMouseEvent event(type, at, graph.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&graph, &event);
}

TEST_F(HistoryTabTest, HoverNamesTheMinutesTopProcessAndAClickPinsItsTable) {
    // Ten minutes ago lies inside the seeded stretch of 15 to 5 minutes ago, so the CPU graph
    // already has a sample for this minute.
    const auto minute = floor<minutes>(system_clock::now()) - minutes(10);
    {
        seedEarlierRun();
        auto opened = history::openForWriting(history::defaultHistoryFile(), system_clock::now());
        ASSERT_TRUE(opened) << opened.error().message;
        auto writer = history::Writer::start(std::move(opened->db), common::Timestamp::now());
        ASSERT_TRUE(writer);
        const auto used = [](pid_t pid, std::string name, double cpu, std::uint64_t rss) {
            return history::TopProcess{.key = {pid, 1},
                                       .name = std::move(name),
                                       .user = "ada",
                                       .commandLine = "/usr/bin/x",
                                       .cpuSeconds = cpu,
                                       .peakResidentBytes = rss,
                                       .ioBytes = 0};
        };
        // Memory readings for that minute, which the earlier run lacks.
        std::vector<history::SampleRow> memory;
        // The second reading, 65 s in, falls in the next minute. It is there to complete the
        // first, since a minute still open is not shown.
        for (const auto t : {minute + seconds(5), minute + seconds(65)}) {
            history::SampleRow row{.TS = common::Timestamp::local(t), .values = {}};
            row[history::Value::Ram] = 35;
            memory.push_back(row);
        }
        ASSERT_TRUE(writer->write(memory, {}));
        // The two rankings differ on purpose: rsync leads by CPU time with 42.6 s of 60, which is
        // 71 %, and firefox by memory with 900 MiB. 900 << 20 still fits an int; 2048 << 20 would
        // not. rsync keeps the same key in both minutes.
        ASSERT_TRUE(writer->write(std::vector{
            history::TopMinute{
                .start = common::Timestamp::local(minute),
                .processes = {used(7, "rsync", 42.6, 1 << 20), used(8, "firefox", 3, 900 << 20)}},
            history::TopMinute{.start = common::Timestamp::local(minute + minutes(1)),
                               .processes = {used(7, "rsync", 30, 1 << 20)}}}));
    }
    BuiltWindow w;
    w.ctx.ui.tabs->setCurrentWidget(w.find<QWidget>("historyTab"));
    HistoryGraph& cpu = *w.find<HistoryGraph>("historyCpuGraph");
    HistoryGraph& memory = *w.find<HistoryGraph>("historyMemGraph");
    std::optional<int> x;
    // The condition also stores the column it finds, so x is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (x = xOfMinute(cpu, minute)).has_value(); }));
    mouseAt(cpu, QEvent::MouseMove, *x);
    // The readout gets its process part only after the hover has asked for it, so it is polled,
    // not read once.
    EXPECT_TRUE(waitUntil([&] {
        return cpu.readoutAt(*x).endsWith(QStringLiteral(" \u2014 top: rsync 71 %"));
    })) << cpu.readoutAt(*x).toStdString();
    mouseAt(memory, QEvent::MouseMove, *x);
    EXPECT_TRUE(waitUntil([&] {
        return memory.readoutAt(*x).endsWith(QStringLiteral("top: firefox 900.0 MiB"));
    })) << memory.readoutAt(*x).toStdString();

    auto* table = w.find<QTreeWidget>("historyTopTable");
    // isHidden asks for the table's own state. isVisible would also be false whenever a parent is
    // not on screen, and would prove nothing here.
    EXPECT_TRUE(table->isHidden());
    mouseAt(cpu, QEvent::MouseButtonPress, *x);
    // Two processes in each of two rankings make four rows: 0 and 1 by CPU, 2 and 3 by memory,
    // each led by its own top process.
    ASSERT_TRUE(waitUntil([&] { return table->topLevelItemCount() == 4; }));
    EXPECT_FALSE(table->isHidden());
    EXPECT_EQ(table->topLevelItem(0)->text(0), QStringLiteral("CPU"));
    EXPECT_EQ(table->topLevelItem(0)->text(2), QStringLiteral("rsync"));
    EXPECT_EQ(table->topLevelItem(2)->text(0), QStringLiteral("Memory"));
    EXPECT_EQ(table->topLevelItem(2)->text(2), QStringLiteral("firefox"));
    // A second press on the pinned minute takes the pin away. The next press sets it again, so
    // that Escape has something to undo.
    mouseAt(cpu, QEvent::MouseButtonPress, *x);
    EXPECT_TRUE(table->isHidden());

    mouseAt(cpu, QEvent::MouseButtonPress, *x);
    EXPECT_FALSE(table->isHidden());
    QTest::keyClick(&cpu, Qt::Key_Escape);
    EXPECT_TRUE(table->isHidden());

    // Found by part of its command line, the process is drawn where it was among the top.
    auto* find = w.find<QLineEdit>("historyFindProcess");
    // Upper case against the stored "/usr/bin/x" checks that case is ignored. setText does not
    // emit editingFinished, which Qt sends on Return or loss of focus, so the test emits it.
    find->setText(QStringLiteral("BIN/X"));
    Q_EMIT find->editingFinished();
    // Both seeded processes share that command line, yet each graph gains just one plot, at index
    // 1 behind its own.
    ASSERT_TRUE(waitUntil([&] { return cpu.plots().size() == 2 && memory.plots().size() == 2; }));
    EXPECT_FALSE(cpu.plots()[1].lines.empty());
    EXPECT_FALSE(memory.plots()[1].lines.empty());
    EXPECT_EQ(w.find<HistoryGraph>("historyNetGraph")->plots().size(), 2U);  // down and up only
    find->clear();
    Q_EMIT find->editingFinished();
    EXPECT_TRUE(waitUntil([&] { return cpu.plots().size() == 1; }));
}

TEST_F(HistoryTabTest, ASecondWindowShowsTheHistoryReadOnly) {
    seedEarlierRun();
    BuiltWindow first;
    // The first window must already be recording when the second is built; otherwise the second
    // could become the one that writes.
    ASSERT_TRUE(waitUntil([&] { return first.ctx.history.run().has_value(); }));
    BuiltWindow second;
    auto* status = second.find<QLabel>("historyStatus");
    ASSERT_TRUE(waitUntil([&] {
        return status->text() ==
               QStringLiteral("History is read-only: another Telvix is recording it.");
    }));
    listedDays(second, 2);
    EXPECT_EQ(first.find<QLabel>("historyStatus")->text(), QStringLiteral("Recording history."));
}

TEST(HistoryGraphTest, TimeMarksAreWholeLocalHoursOrDays) {
    const auto at = [](int y, unsigned m, unsigned d, int h, int min) {
        return duration<double>(
                   (sys_days{year{y} / m / d} + hours(h) + minutes(min)).time_since_epoch())
            .count();
    };
    // The last hour up to 10:37 UTC, shown at +01:00: marks every 10 minutes of local time.
    auto hour = timeMarks(at(2026, 3, 5, 9, 37), at(2026, 3, 5, 10, 37), hours(1));
    // The span is 10:37 to 11:37 in local time, so the marks are 10:40, 10:50, 11:00, 11:10, 11:20
    // and 11:30.
    ASSERT_EQ(hour.size(), 6u);
    EXPECT_EQ(hour.front().label, QStringLiteral("10:40"));
    EXPECT_EQ(hour.back().label, QStringLiteral("11:30"));
    // 30 days: every five days, by date; on whole multiples of the step, so the marks stay
    // put as the range moves on.
    auto month = timeMarks(at(2026, 3, 1, 0, 0), at(2026, 3, 31, 0, 0), seconds(0));
    ASSERT_FALSE(month.empty());
    // Marks fall on day numbers since 1970 that divide by five. 1 March 2026 is day 20513, so the
    // first mark is day 20515, 3 March, and the next 8 March.
    EXPECT_EQ(month.front().label, QStringLiteral("03-03"));
    EXPECT_EQ(month[1].label, QStringLiteral("03-08"));
    EXPECT_LE(month.size(), 8u);
}

TEST(HistoryGraphTest, ReadoutShowsTheTimeAndValuesUnderThePointer) {
    // A plain TEST has no SetUp to do this, and a widget can't be made before the application
    // object exists.
    testing::testApp();
    HistoryGraph graph(
        QStringLiteral("CPU"),
        [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" %"); },
        HistoryGraph::Scale::Fixed, 100);
    graph.resize(884, 200);
    const double t0 = duration<double>(sys_days{year{2026} / 3 / 5}.time_since_epoch()).count();
    // The sample holds its time, least, mean and greatest value, in that order. It lies halfway
    // through the hour, so it belongs under the middle column and reads 00:30 at an offset of
    // zero.
    graph.setData(t0, t0 + 3600, seconds(0),
                  {{QStringLiteral("CPU"), Qt::cyan, {{t0 + 1800, 40, 50, 60}}}}, 120);
    const QRect area = graph.plotArea();
    const int middle = area.left() + area.width() / 2;
    EXPECT_EQ(graph.readoutAt(middle),
              QStringLiteral("2026-03-05 00:30   CPU 50.0 % (40.0 % \u2013 60.0 %)"));
    // Ten pixels in is close to the start of the hour, far from the only sample, so the readout
    // stays empty instead of reaching for the nearest value.
    EXPECT_EQ(graph.readoutAt(area.left() + 10), QString());  // nothing recorded there
    EXPECT_EQ(graph.readoutAt(area.left() - 5), QString());   // over the value axis
}

}  // namespace
}  // namespace telvix::ui
