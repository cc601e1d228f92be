/*
 * Drives the Processes tab of a built window with real child processes and simulated clicks and
 * keys. ProcessesWindow starts monitoring when made and pauses it when destroyed; rows come from a
 * collector group that has a thread only while the tab is the current one, so a test calls
 * showTab() before it waits for rows. Readings reach the table through the event loop, which is
 * why the tests poll with waitUntil. A child started at a known moment serves as a probe: once its
 * pid is listed, a newer reading has come.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

#include "../built_window.h"
#include "process_test_support.h"
#include "ui/process/process_page.h"
#include "ui/process/process_table_model.h"
#include "ui/session.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::NamedChild;
using testing::waitUntil;

// A built window with monitoring started and the Processes tab at hand.
struct ProcessesWindow {
    // Declared first because the pointers below are initialised from it, in declaration order.
    BuiltWindow w;
    QTabWidget* tabs = w.find<QTabWidget>("tabs");
    QWidget* tab = w.find<QWidget>("procTab");
    ProcessPage* page = w.find<ProcessPage>("procPage");
    QTreeView* view = w.find<QTreeView>("procView");

    // shown: whether the window is on the (offscreen) screen; the collector does not care.
    explicit ProcessesWindow(bool shown = true) {
        if (shown) {
            w.widget->show();
        }
        w.find<QPushButton>("startBtn")->click();
    }
    // Runs before w is destroyed, so monitoring stops while the window and its context still
    // exist.
    ~ProcessesWindow() { onPause(w.ctx); }

    void showTab() { tabs->setCurrentWidget(tab); }
    int rows() const { return view->model()->rowCount(); }
    bool lists(pid_t pid) const {
        const auto all = page->model().processList();
        return std::any_of(all.begin(), all.end(),
                           [pid](const process::Process& p) { return p.key.pid == pid; });
    }
    // The collector group that runs while the tab is shown; it holds no thread otherwise.
    std::size_t collectorThreads() const {
        // collectors and pageGroups are matched by index. No collector for this tab, no group and
        // a group without threads all give 0.
        const auto& session = w.ctx.session;
        for (std::size_t i = 0; i < session.collectors.size(); ++i) {
            if (session.collectors[i].shownWith == tab && session.pageGroups[i]) {
                return session.pageGroups[i]->size();
            }
        }
        return 0;
    }
};

TEST(ProcessesTab, SitsRightAfterTheCpuTab) {
    BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    const int cpu = tabs->indexOf(w.find<QWidget>("cpuTab"));
    EXPECT_EQ(tabs->indexOf(w.find<QWidget>("procTab")), cpu + 1);
    EXPECT_EQ(tabs->tabText(cpu + 1), QStringLiteral("Processes"));
    EXPECT_EQ(w.find<QPushButton>("procEndBtn")->text(), QStringLiteral("End Process"));
    EXPECT_EQ(w.find<QPushButton>("procKillBtn")->text(), QStringLiteral("Kill Process"));
}

TEST(ProcessesTab, EndProcessEndsTheChildFoundThroughTheFilterAndItLeavesTheList) {
    ProcessesWindow pw;
    pw.showTab();
    NamedChild child;
    ASSERT_GT(child.pid(), 0);
    QTest::keyClicks(pw.w.find<QLineEdit>("procFilter"), QString::fromStdString(child.name()));
    // An ASSERT, because the test goes on to end the process in row 0: with more than one match
    // that could be some other program.
    ASSERT_TRUE(waitUntil([&] { return pw.rows() == 1; }));
    EXPECT_EQ(pw.view->model()->index(0, ProcessColumn::Pid).data().toInt(), child.pid());
    QTest::mouseClick(pw.view->viewport(), Qt::LeftButton, {},
                      pw.view->visualRect(pw.view->model()->index(0, 0)).center());

    testing::Boxes boxes;
    // The answer is queued before the click, since boxes.seen is read right after it without a
    // wait.
    boxes.answer({Qt::Key_Return});
    QTest::mouseClick(pw.w.find<QPushButton>("procEndBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0], QStringLiteral("procConfirm: End sleep (") +
                                 QString::number(child.pid()) + QStringLiteral(")?"));
    EXPECT_EQ(child.endedBy(), SIGTERM);
    // The child has ended by now, but its row goes only with a later reading; the selection and
    // the button are checked after that.
    EXPECT_TRUE(waitUntil([&] { return pw.rows() == 0; }));
    EXPECT_TRUE(pw.view->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(pw.w.find<QPushButton>("procEndBtn")->isEnabled());
}

TEST(ProcessesTab, CollectsOnlyWhileTheTabIsShown) {
    // Not on screen: being the current tab is what gives the collector its thread.
    ProcessesWindow pw(false);
    pw.tabs->setCurrentWidget(pw.w.find<QWidget>("cpuTab"));
    // No thread, so no list, however long one waits.
    EXPECT_EQ(pw.collectorThreads(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(pw.rows(), 0);

    pw.showTab();
    EXPECT_EQ(pw.collectorThreads(), 1u);
    ASSERT_TRUE(waitUntil([&] { return pw.rows() > 0; }));

    pw.tabs->setCurrentWidget(pw.w.find<QWidget>("cpuTab"));
    EXPECT_EQ(pw.collectorThreads(), 0u);  // joined: what it read came before the child
    NamedChild hiddenFrom;
    QCoreApplication::processEvents();
    EXPECT_FALSE(pw.lists(hiddenFrom.pid()));

    pw.showTab();
    EXPECT_TRUE(waitUntil([&] { return pw.lists(hiddenFrom.pid()); }));
}

TEST(ProcessesTab, SortAndScrollPositionStayAcrossRefreshes) {
    // Enough rows to scroll: 80 children and the test process itself make at least 81, hence the
    // wait for more than 80.
    std::vector<std::unique_ptr<NamedChild>> children;
    for (int i = 0; i < 80; ++i) {
        children.push_back(std::make_unique<NamedChild>());
    }
    ProcessesWindow pw;
    pw.showTab();
    ASSERT_TRUE(waitUntil([&] { return pw.rows() > 80; }));
    // The section's left edge plus 10 pixels lies inside the Memory header, off the border where a
    // press would resize the column.
    QTest::mouseClick(pw.view->header()->viewport(), Qt::LeftButton, {},
                      QPoint(pw.view->columnViewportPosition(ProcessColumn::Memory) + 10,
                             pw.view->header()->height() / 2));
    const Qt::SortOrder order = pw.view->header()->sortIndicatorOrder();
    ASSERT_EQ(pw.view->header()->sortIndicatorSection(), ProcessColumn::Memory);
    QScrollBar* scroll = pw.view->verticalScrollBar();
    // The view lays out the new rows, and with them its scroll range, from the event loop.
    ASSERT_TRUE(waitUntil([&] { return scroll->maximum() > 20; }));
    // A scroll bar clamps to its maximum, so without the wait above this could set less than 20.
    scroll->setValue(20);

    // A process that starts now shows that a refresh has come.
    NamedChild later;
    ASSERT_TRUE(waitUntil([&] { return pw.lists(later.pid()); }));
    EXPECT_EQ(scroll->value(), 20);
    EXPECT_EQ(pw.view->header()->sortIndicatorSection(), ProcessColumn::Memory);
    EXPECT_EQ(pw.view->header()->sortIndicatorOrder(), order);
    const auto* model = pw.view->model();
    // Neighbours are compared by the raw sort value, not by the shown text, and may be equal, as
    // two processes can use the same amount.
    for (int row = 1; row < model->rowCount(); ++row) {
        const auto before =
            model->index(row - 1, ProcessColumn::Memory).data(kProcessSortRole).toULongLong();
        const auto after =
            model->index(row, ProcessColumn::Memory).data(kProcessSortRole).toULongLong();
        ASSERT_TRUE(order == Qt::AscendingOrder ? before <= after : before >= after) << row;
    }
}

}  // namespace
}  // namespace telvix::ui
