/*
 * Checks that a process tree follows a changing list of processes and that the page showing it
 * keeps what the user did to it. ProcessTreeModel::update() takes a flat list, in which parent
 * PIDs and start times decide what hangs under what. The model tests read the result through a
 * ProcessSortFilterModel, written out by shape() as one line of nested PIDs. The page test works
 * through the widgets instead and looks rows up anew after a refresh, because rows move and plain
 * indexes do not last.
 */
#include "ui/process/process_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <string>

#include "../gui_test_support.h"
#include "ui/process/process_page.h"
#include "ui/process/process_sort_filter_model.h"

namespace telvix::ui {
namespace {

using process::Process;

// PID, parent PID and start time; the CPU share to sort siblings by.
Process proc(pid_t pid, pid_t parent, double cpu = 0, std::uint64_t start = 0) {
    Process p;
    // Without a start the PID serves as one, so a parent with a lower PID also started earlier, as
    // the tree requires: proc(12, 10) gets the key {12, 12}. Passing 0 asks for this default, not
    // for a start at 0.
    p.key = {pid, start != 0 ? start : static_cast<std::uint64_t>(pid)};
    p.parentPid = parent;
    p.name = "p" + std::to_string(pid);
    p.user = "ada";
    p.commandLine = "/usr/bin/p" + std::to_string(pid);
    p.cpuPercent = cpu;
    p.state = 'S';
    return p;
}

// The tree as a model shows it, in its row order: "1(10(11 12) 20)".
std::string shape(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    std::string out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, ProcessColumn::Pid, parent);
        out += (row > 0 ? " " : "") + index.data().toString().toStdString();
        // The children are asked for under the PID cell, so the model must report them there. A
        // leaf gets no parentheses, and an empty model gives an empty string.
        if (model.rowCount(index) > 0) {
            out += "(" + shape(model, index) + ")";
        }
    }
    return out;
}

struct Counts {
    // The connections last as long as the model and write into this object, so it has to be alive
    // for each update it observes.
    explicit Counts(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &model,
                         [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &model, [this] { ++moves; });
    }
    int resets = 0;
    int moves = 0;
};

TEST(ProcessTreeModel, FollowsAChangingProcessSetInPlace) {
    ProcessTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ProcessSortFilterModel proxy(model);
    QAbstractItemModelTester proxyTester(&proxy,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.sort(ProcessColumn::Pid, Qt::AscendingOrder);
    struct Step {
        const char* name;
        std::vector<Process> processes;
        std::string shape;
    };
    // 20 started before 11, as an adopting ancestor does.
    const auto p20 = proc(20, 1, 0, 5);
    // 23 processes, 20 of them new children of PID 20. The step before holds only 11 and 20, so
    // this refresh also brings PID 1 back and moves 11 from 20 to 1.
    std::vector<Process> many = {proc(1, 0), proc(11, 1, 7), p20};
    for (pid_t pid = 100; pid < 120; ++pid) {
        many.push_back(proc(pid, 20));
    }
    // The steps build on each other. PID 40 names 50 as its parent, but 40 started at 10 and this
    // 50 at 90, so 40 stands at the top instead. A parent that is not in the list has the same
    // effect, as for 20 once 1 is gone.
    const Step steps[] = {
        {"first", {proc(1, 0), proc(10, 1), proc(11, 10), proc(12, 10), p20}, "1(10(11 12) 20)"},
        {"a child is re-parented",
         {proc(1, 0), proc(10, 1), proc(11, 20), proc(12, 10), p20},
         "1(10(12) 20(11))"},
        {"a parent exits and its child goes to init",
         {proc(1, 0), proc(11, 20), proc(12, 1), p20},
         "1(12 20(11))"},
        {"a parent and its child arrive together",
         {proc(1, 0), proc(11, 20), proc(12, 1), p20, proc(30, 12), proc(31, 30)},
         "1(12(30(31)) 20(11))"},
        {"a subtree ends at once", {proc(1, 0), proc(11, 20), p20}, "1(20(11))"},
        {"a reused PID does not adopt an older process",
         {proc(1, 0), proc(11, 20), p20, proc(40, 50, 0, 10), proc(50, 1, 0, 90)},
         "1(20(11) 50) 40"},
        {"its parent gone, a process stands at the top", {proc(11, 20), p20}, "20(11)"},
        {"many at once, laid out anew", many,
         "1(11 20(100 101 102 103 104 105 106 107 108 109 "
         "110 111 112 113 114 115 116 117 118 119))"},
        {"and gone at once", {proc(1, 0), proc(11, 1), p20}, "1(11 20)"},
        {"all gone", {}, ""},
        {"and back", {proc(1, 0), proc(5, 1)}, "1(5)"},
    };
    Counts counts(model);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        model.update(step.processes);
        // The proxy sorts siblings by PID, so the expected strings do not depend on the order the
        // model holds them in. processList(), in contrast, must return the processes in the order
        // given.
        EXPECT_EQ(shape(proxy), step.shape);
        EXPECT_EQ(model.processList(), step.processes);
    }
    // Only a lower bound: further steps may announce layout changes as well, whereas the number of
    // resets has to match exactly.
    EXPECT_GE(counts.moves, 2);
    EXPECT_EQ(counts.resets, 2);  // only the refreshes that fill an empty list
}

TEST(ProcessTreeModel, SortsSiblingsAndKeepsTheAncestorsOfMatches) {
    ProcessTreeModel model;
    ProcessSortFilterModel proxy(model);
    proxy.sort(ProcessColumn::Cpu, Qt::DescendingOrder);
    auto make = proc(20, 1, 1);
    make.name = "make";
    model.update(
        {proc(1, 0, 0), proc(10, 1, 5), proc(11, 10, 1), proc(12, 10, 9), make, proc(21, 20, 50)});
    // Siblings compare by their own share, not by that of their subtree: 10 (5) comes before 20
    // (1) although 21, below 20, has 50.
    EXPECT_EQ(shape(proxy), "1(10(12 11) 20(21))");
    proxy.setFilterText(QStringLiteral("p12"));
    // Only 12 matches; 10 and 1 remain as the path to it, and its sibling 11 goes.
    EXPECT_EQ(shape(proxy), "1(10(12))");
    proxy.setFilterText(QStringLiteral("make"));
    // A match keeps its ancestors but not its children: 21 does not match and goes, though its
    // parent does.
    EXPECT_EQ(shape(proxy), "1(20)");
}

// The index must belong to this proxy, as it is mapped back to the source model before the process
// is looked up. An index without a process gives a default key.
process::ProcessKey keyOf(const QModelIndex& index, const ProcessSortFilterModel& proxy) {
    const auto* p = proxy.source().processOf(proxy.mapToSource(index));
    return p != nullptr ? p->key : process::ProcessKey{};
}

// Searches depth first and returns the index in the first column, the one QTreeView keeps
// expansion by. An invalid index means that no row shows the PID, for instance because a filter
// hides it.
QModelIndex rowOf(pid_t pid, const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.index(row, ProcessColumn::Pid, parent).data().toInt() == pid) {
            return index;
        }
        if (const QModelIndex below = rowOf(pid, model, index); below.isValid()) {
            return below;
        }
    }
    return {};
}

// The page's tree keeps what the user collapsed and selected across refreshes, filters and a
// switch to the flat list and back; what arrives shows expanded.
TEST(ProcessTreePage, ExpansionAndSelectionLastAcrossRefreshes) {
    testing::testApp();
    ProcessPage page;
    page.showProcesses({proc(1, 0), proc(10, 1), proc(11, 10), proc(20, 1), proc(21, 20)});
    // The page starts with the flat list, so this click switches to the tree.
    testing::find<QCheckBox>(&page, "procTreeToggle")->click();
    page.show();
    QTreeView* view = page.view();
    // Used through both switches below, so the view has to keep this same model object while its
    // content turns flat and back.
    const auto* model = view->model();
    ASSERT_TRUE(view->isExpanded(rowOf(10, *model)));
    view->collapse(rowOf(10, *model));
    view->selectionModel()->select(rowOf(21, *model),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // 21 moves under 10, 30 arrives with a child under 20.
    page.showProcesses({proc(1, 0), proc(10, 1), proc(11, 10), proc(20, 1), proc(21, 10),
                        proc(30, 20), proc(31, 30)});
    // 10 stays collapsed although it has just gained a child. That child is the selected 21, now
    // out of sight, and it must remain the only selected row.
    EXPECT_FALSE(view->isExpanded(rowOf(10, *model)));
    EXPECT_TRUE(view->isExpanded(rowOf(20, *model)));
    EXPECT_TRUE(view->isExpanded(rowOf(30, *model)));
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(keyOf(view->selectionModel()->selectedRows().front(),
                    *qobject_cast<const ProcessSortFilterModel*>(model))
                  .pid,
              21);

    auto* filter = testing::find<QLineEdit>(&page, "procFilter");
    // "p3" matches 30 and 31 and keeps 1 and 20 as their ancestors, while 10 goes with everything
    // under it. Once the filter is cleared 10 comes back, and it must be collapsed as before.
    QTest::keyClicks(filter, QStringLiteral("p3"));
    filter->clear();
    EXPECT_FALSE(view->isExpanded(rowOf(10, *model)));
    EXPECT_TRUE(view->isExpanded(rowOf(30, *model)));

    // The filter took the selected row away; the switch to the flat list and back keeps it.
    view->selectionModel()->select(rowOf(21, *model),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    testing::find<QCheckBox>(&page, "procTreeToggle")->click();
    // In the flat list all 7 processes are top-level rows; the tree has just one, PID 1.
    EXPECT_EQ(model->rowCount(), 7);
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    testing::find<QCheckBox>(&page, "procTreeToggle")->click();
    // The flat list has no branches to collapse, so this state has to be remembered across both
    // switches.
    EXPECT_FALSE(view->isExpanded(rowOf(10, *model)));
    EXPECT_TRUE(view->isExpanded(rowOf(1, *model)));
    EXPECT_EQ(keyOf(view->selectionModel()->selectedRows().front(),
                    *qobject_cast<const ProcessSortFilterModel*>(model))
                  .pid,
              21);
}

}  // namespace
}  // namespace telvix::ui
