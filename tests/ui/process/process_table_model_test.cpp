/*
 * Checks that a flat process list can be refreshed without disturbing what the user sees: a
 * refresh has to reach the views as row insertions, removals and data changes, not as a reset. The
 * tests build Process values by hand, pass the whole list to ProcessTableModel::update() and read
 * the outcome through the model, a ProcessSortFilterModel on top of it, or a selection held on
 * that proxy. PID and start time together identify a process, which decides whether a refresh
 * changes a row or replaces it. The other tests cover filtering, sort order and the text of the
 * cells.
 */
#include "ui/process/process_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <algorithm>

#include "common/timestamp.h"
#include "ui/process/process_sort_filter_model.h"

namespace telvix::ui {
namespace {

using process::Process;

// The start time is the same unless given, so two calls with one PID stand for one process seen at
// two refreshes. A different start makes another process under a reused PID.
Process proc(pid_t pid, double cpu = 0, const char* name = "worker", std::uint64_t start = 1) {
    Process p;
    p.key = {pid, start};
    p.name = name;
    p.user = "ada";
    p.commandLine = std::string("/usr/bin/") + name;
    p.cpuPercent = cpu;
    p.state = 'S';
    p.threads = 1;
    return p;
}

// Watches a model for resets and counts the in-place changes it announces.
struct Changes {
    // The lambdas write into this object and stay connected as long as the model lives, so a
    // Changes must still exist whenever the model is updated.
    explicit Changes(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &model,
                         [this] { ++resets; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted, &model,
            [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &model,
            [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Counts rows, not cells or signals: a change spanning rows 1 to 3
                             // adds 3, however many columns it covers. A row announced in two
                             // signals counts twice.
                             changed += to.row() - from.row() + 1;
                         });
    }
    int resets = 0, inserted = 0, removed = 0, changed = 0;
};

std::vector<pid_t> shownPids(const QAbstractItemModel& model) {
    std::vector<pid_t> pids;
    for (int row = 0; row < model.rowCount(); ++row) {
        pids.push_back(model.index(row, ProcessColumn::Pid).data().toString().toInt());
    }
    return pids;
}

std::vector<pid_t> selectedPids(const QItemSelectionModel& selection) {
    std::vector<pid_t> pids;
    // selectedRows() returns a row only when all its columns are selected, which is why the tests
    // select with the Rows flag.
    for (const auto& index : selection.selectedRows(ProcessColumn::Pid)) {
        pids.push_back(index.data().toString().toInt());
    }
    return pids;
}

TEST(ProcessTableModel, EveryRefreshIsAppliedInPlace) {
    ProcessTableModel model;
    // Fatal ends the run at the first inconsistency. Both testers are attached while the models
    // are still empty, so they follow the first fill as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ProcessSortFilterModel proxy(model);
    QAbstractItemModelTester proxyTester(&proxy,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sorting by CPU makes the proxy move rows during a refresh: when PID 5 goes from 0 to 40 it
    // has to pass PID 9, which is at 3, to reach the top.
    proxy.sort(ProcessColumn::Cpu, Qt::DescendingOrder);
    Changes changes(model);
    struct Step {
        const char* name;
        std::vector<Process> processes;
        int inserted, removed, changed;
    };
    // Each step is measured against the one before, so their order matters. In "one came, one
    // went" 9 leaves and 7 arrives while 5 stays at 40, hence 1, 1, 0. For the reused PID the key
    // goes from {5, 1} to {5, 99}, which counts as a removal and an insertion, not as a change.
    const Step steps[] = {
        {"first refresh", {proc(1), proc(5), proc(9, 3)}, 3, 0, 0},
        {"same again", {proc(1), proc(5), proc(9, 3)}, 0, 0, 0},
        {"one busier", {proc(1), proc(5, 40), proc(9, 3)}, 0, 0, 1},
        {"one came, one went", {proc(1), proc(5, 40), proc(7)}, 1, 1, 0},
        {"PID 5 reused", {proc(1), proc(5, 0, "other", 99), proc(7)}, 1, 1, 0},
        {"all gone", {}, 0, 3, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // resets keeps adding up over the steps and is checked once at the end, so the first fill
        // and the final emptying are held to zero resets too.
        changes.inserted = changes.removed = changes.changed = 0;
        model.update(step.processes);
        EXPECT_EQ(model.processList(), step.processes);
        EXPECT_EQ(changes.inserted, step.inserted);
        EXPECT_EQ(changes.removed, step.removed);
        EXPECT_EQ(changes.changed, step.changed);
    }
    EXPECT_EQ(changes.resets, 0);
}

TEST(ProcessTableModel, SortAndSelectionFollowTheProcessAcrossRefreshes) {
    ProcessTableModel model;
    ProcessSortFilterModel proxy(model);
    proxy.sort(ProcessColumn::Cpu, Qt::DescendingOrder);
    QItemSelectionModel selection(&proxy);
    model.update({proc(10, 5), proc(20, 90), proc(30, 50), proc(40, 5)});
    // Equal shares keep PID order.
    ASSERT_EQ(shownPids(proxy), (std::vector<pid_t>{20, 30, 10, 40}));
    selection.select(proxy.index(0, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Makes the row current as well, without touching the selection. When that row is removed
    // later, the selection model moves the current index to a neighbour, and the selection must
    // not move along.
    selection.setCurrentIndex(proxy.index(0, 0), QItemSelectionModel::NoUpdate);

    // 20 calms down and sinks to the bottom; the selection goes with it.
    model.update({proc(10, 5), proc(20, 1), proc(30, 50), proc(40, 7)});
    // By share the order is now 30 (50), 40 (7), 10 (5), 20 (1).
    EXPECT_EQ(shownPids(proxy), (std::vector<pid_t>{30, 40, 10, 20}));
    EXPECT_EQ(selectedPids(selection), std::vector<pid_t>{20});
    EXPECT_EQ(proxy.sortColumn(), ProcessColumn::Cpu);
    EXPECT_EQ(proxy.sortOrder(), Qt::DescendingOrder);

    // 20 ends: its row leaves and nothing else becomes selected.
    model.update({proc(10, 5), proc(30, 50), proc(40, 7)});
    EXPECT_EQ(shownPids(proxy), (std::vector<pid_t>{30, 40, 10}));
    EXPECT_TRUE(selectedPids(selection).empty());

    // Another process under PID 30 is not the one that was selected.
    selection.select(proxy.index(0, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Row 0 was PID 30 with start 1. The new one has start 7 and the same share, so it sorts into
    // the same place; a selection kept by row or by PID alone would survive here.
    model.update({proc(10, 5), proc(30, 50, "worker", 7), proc(40, 7)});
    EXPECT_TRUE(selectedPids(selection).empty());
}

TEST(ProcessSortFilterModel, FiltersByNameCommandLineUserOrPidAndFollowsUpdates) {
    ProcessTableModel model;
    ProcessSortFilterModel proxy(model);
    proxy.sort(ProcessColumn::Pid, Qt::AscendingOrder);
    auto root = proc(1, 0, "systemd");
    root.user = "root";
    model.update({root, proc(120, 0, "bash"), proc(1200, 0, "make"), proc(4000, 0, "cc1plus")});
    struct Case {
        const char* typed;
        std::vector<pid_t> shown;
    };
    // "MAKE" finds make, so case does not count. "/usr/bin/cc" can match only a command line, and
    // "12" finds 120 and 1200, so part of a PID is enough. PID 1 is missing for "ada" because its
    // user was replaced above.
    const Case cases[] = {
        {"", {1, 120, 1200, 4000}}, {"MAKE", {1200}},
        {"/usr/bin/cc", {4000}},    {"root", {1}},
        {"12", {120, 1200}},        {"ada", {120, 1200, 4000}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        proxy.setFilterText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownPids(proxy), c.shown);
    }
    proxy.setFilterText(QStringLiteral("make"));
    // The filter stays set while PID 120 turns from bash into make under the same key, so the row
    // has to appear through the update alone, without the text being set again.
    model.update({root, proc(120, 0, "make"), proc(1200, 0, "make"), proc(4000, 0, "cc1plus")});
    EXPECT_EQ(shownPids(proxy), (std::vector<pid_t>{120, 1200}));
}

TEST(ProcessSortFilterModel, SortsByValueNotByText) {
    ProcessTableModel model;
    ProcessSortFilterModel proxy(model);
    auto small = proc(9, 9.5);
    small.residentBytes = 900 * 1024;
    small.threads = 9;
    auto large = proc(10, 10.5);
    large.residentBytes = 2ull << 30;
    large.threads = 10;
    model.update({small, large});
    // As text these pairs would sort the other way round: "10" comes before "9", and a size in GiB
    // starting with 2 comes before one in KiB starting with 9.
    for (const int column :
         {ProcessColumn::Pid, ProcessColumn::Cpu, ProcessColumn::Memory, ProcessColumn::Threads}) {
        SCOPED_TRACE(column);
        proxy.sort(column, Qt::AscendingOrder);
        EXPECT_EQ(shownPids(proxy), (std::vector<pid_t>{9, 10}));
    }
}

TEST(ProcessTableModel, ShowsReadableValues) {
    ProcessTableModel model;
    auto p = proc(4242, 12.25, "Web Content");
    p.residentBytes = 1536 * 1024;
    p.threads = 31;
    p.state = 'D';
    p.started = std::chrono::system_clock::time_point(std::chrono::seconds(1766390000));
    p.commandLine = "/usr/lib/firefox/firefox -contentproc";
    auto unknown = proc(4243);
    // A state letter without a description is shown as the letter itself. The start time of this
    // process is left unset, so its cell must stay empty.
    unknown.state = 'Q';
    model.update({p, unknown});
    const auto shown = [&](int row, int column) {
        return model.index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(shown(0, ProcessColumn::Pid), "4242");
    EXPECT_EQ(shown(0, ProcessColumn::Name), "Web Content");
    EXPECT_EQ(shown(0, ProcessColumn::User), "ada");
    EXPECT_EQ(shown(0, ProcessColumn::Cpu), "12.2");  // ties to even, as printf
    EXPECT_EQ(shown(0, ProcessColumn::Memory), "1.5 MiB");
    EXPECT_EQ(shown(0, ProcessColumn::Threads), "31");
    EXPECT_EQ(shown(0, ProcessColumn::State), "Disk sleep");
    // The expected start texts come from the formatting functions rather than from literals,
    // because the local time zone decides what they say.
    EXPECT_EQ(shown(0, ProcessColumn::Started),
              startedText(p.started, std::chrono::system_clock::now()).toStdString());
    EXPECT_EQ(model.index(0, ProcessColumn::Started).data(Qt::ToolTipRole).toString().toStdString(),
              common::Timestamp::local(p.started).displayForm());
    EXPECT_EQ(shown(0, ProcessColumn::CommandLine), "/usr/lib/firefox/firefox -contentproc");
    EXPECT_EQ(shown(1, ProcessColumn::State), "Q");
    EXPECT_EQ(shown(1, ProcessColumn::Started), "");
    EXPECT_EQ(model.headerData(ProcessColumn::Cpu, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("CPU % (one core)"));
}

TEST(StartedText, TimeOfDayForTodayDateBefore) {
    using namespace std::chrono_literals;
    const auto started = std::chrono::system_clock::time_point(std::chrono::seconds(1766390000));
    const std::string full = common::Timestamp::local(started).displayForm();
    // The full form begins with a ten-character date and one separator, so substr(11) is the time
    // and substr(0, 10) the date. 48 hours later is another calendar day in any time zone.
    EXPECT_EQ(startedText(started, started + 1min).toStdString(), full.substr(11));
    EXPECT_EQ(startedText(started, started + 48h).toStdString(), full.substr(0, 10));
    // A default time point stands for an unknown start and gives no text.
    EXPECT_EQ(startedText({}, started).toStdString(), "");
}

}  // namespace
}  // namespace telvix::ui
