/*
 * Drives the process page the way a user does, with clicks, keys and menu actions, mostly against
 * real child processes, and checks both what the page says and what happened to the child. The
 * page does not read /proc for its list here: a test reads with a ProcessReader, or makes up
 * records, and hands them to showProcesses(), so the list changes when the test says so. Dialogs
 * block the action that opens them, so their answers are set up beforehand. The grace period timer
 * and the privileged route are replaced by functions that the test controls.
 */
#include "ui/process/process_page.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <iterator>
#include <string>

#include "../gui_test_support.h"
#include "proc_tree.h"
#include "process/process_reader.h"
#include "process_test_support.h"
#include "ui/process/process_details_window.h"
#include "ui/process/process_table_model.h"

namespace telvix::ui {
namespace {

using testing::answerDialog;
using testing::Boxes;
using testing::find;
using testing::NamedChild;
using testing::testApp;
using testing::waitUntil;
using testing::whenShown;

// Holds the page and its reader for one test. The application comes first among the members, and
// they are built in that order, since a widget cannot exist without it.
class ProcessPageTest : public ::testing::Test {
protected:
    void refresh() { page.showProcesses(reader.read()); }
    // Types the text key by key as a user would; an empty text just clears the filter.
    void filterFor(const std::string& text) {
        auto* filter = find<QLineEdit>(&page, "procFilter");
        filter->clear();
        QTest::keyClicks(filter, QString::fromStdString(text));
    }
    // Counts the rows of the view's model, that is, what is left after the view choice and the
    // filter.
    int rows() const { return page.view()->model()->rowCount(); }
    // Clicks in the middle of the first cell, so a row must be there and the page must have been
    // laid out.
    void selectFirstRow() {
        auto* view = page.view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
    }

    // Lists only the child, shows the page and selects the child's row.
    bool showAndSelect(const NamedChild& child) {
        // Reads again on each try, since the child may be missing from the first reading. The
        // filter uses the child's own name, which keeps other sleep processes out; one row
        // therefore means the child. The page is shown and clicked even when the wait fails, so a
        // caller has to check the result.
        const bool listed = waitUntil([&] {
            refresh();
            filterFor(child.name());
            return rows() == 1;
        });
        page.show();
        selectFirstRow();
        return listed;
    }

    // Compares the whole text, so a reworded action gives nullptr; the tests that trigger the
    // result directly rely on the text being right.
    QAction* menuAction(const char* menu, const QString& text) {
        for (QAction* action : find<QMenu>(&page, menu)->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // Polls, because a signal is sent at once but the state seen in /proc may change a little
    // later.
    bool reaches(const NamedChild& child, char state) {
        return waitUntil([&] { return child.stateLetter() == state; });
    }

    QApplication& app = testApp();  // before any widget
    process::ProcessReader reader;
    ProcessPage page;
};

TEST_F(ProcessPageTest, EscapeCancelsAndTheProcessRuns) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    Boxes boxes;
    // Set up before the click, which does not return until the box has been closed.
    boxes.answer({Qt::Key_Escape});
    QTest::mouseClick(find<QPushButton>(&page, "procKillBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("procConfirm: Kill sleep (")));
    refresh();
    EXPECT_EQ(rows(), 1);
    // A kill sent on the way would have decided the end already: this later signal's is its own.
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.endedBy(), SIGTERM);
}

TEST_F(ProcessPageTest, AProcessThatEndedBeforeTheConfirmationGetsAMessage) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    // The page still lists the child from the last reading, which is the point: the row is there
    // and the process is not.
    child.killAndReap();
    Boxes boxes;
    // One box is expected, but two answers are ready: if a question came first it would be
    // answered and counted below, and the test would not hang on it.
    boxes.answer({Qt::Key_Return, Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    // Said at once, without first asking whether to end it.
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0], QStringLiteral("procError: sleep (") + QString::number(child.pid()) +
                                 QStringLiteral(") has already ended"));
}

TEST_F(ProcessPageTest, StopContinueAndPriorityActOnTheChild) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    QAction* stop = menuAction("procMenu", QStringLiteral("Stop"));
    QAction* resume = menuAction("procMenu", QStringLiteral("Continue"));
    ASSERT_TRUE(stop && resume);
    // The child sleeps, so it can be stopped but not continued; after the stop the two change
    // places.
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(resume->isEnabled());
    stop->trigger();
    EXPECT_TRUE(reaches(child, 'T'));
    // The actions follow the state in the list, so the page has to be given a new reading before
    // Continue becomes available.
    ASSERT_TRUE(waitUntil([&] {
        refresh();
        return resume->isEnabled();
    }));
    EXPECT_FALSE(stop->isEnabled());
    resume->trigger();
    EXPECT_TRUE(reaches(child, 'S'));

    // The dialog opens inside trigger(), so the answer is arranged first. It starts at the child's
    // present nice value, 0.
    answerDialog<QInputDialog>([](QInputDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("procPriorityDialog"));
        EXPECT_TRUE(dialog.labelText().contains(QStringLiteral("sleep (")));
        EXPECT_EQ(dialog.intValue(), 0);
        // Raising the nice value of one's own process needs no further rights, so no
        // authentication box is expected here.
        dialog.setIntValue(9);
        dialog.accept();
    });
    menuAction("procMenu", QStringLiteral("Change Priority…"))->trigger();
    EXPECT_EQ(child.niceValue(), 9);
    EXPECT_TRUE(child.running());
}

TEST_F(ProcessPageTest, CopiesTheCommandLine) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    menuAction("procMenu", QStringLiteral("Copy Command Line"))->trigger();
    // The command line begins with the child's own name, not with "sleep", and ends with its
    // argument 300.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromStdString(child.name()) + QStringLiteral(" 300"));
}

// After End, the status line reports a process that still runs when the grace period is over,
// and offers to kill it; one that ended is not reported.
TEST_F(ProcessPageTest, AProcessStillRunningAfterEndIsReportedWithAnOfferToKill) {
    // Collects the delays and the functions to run after them, so the test decides when the time
    // is up and need not wait 5 seconds.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    page.setTimer([&](std::chrono::milliseconds delay, std::function<void()> then) {
        timers.emplace_back(delay, std::move(then));
    });
    auto* status = find<QLabel>(&page, "procStatus");
    auto* offer = find<QPushButton>(&page, "procStatusKillBtn");
    {
        // The scope ends this child's part before the second child is listed and selected.
        NamedChild polite;
        ASSERT_TRUE(showAndSelect(polite));
        Boxes boxes;
        boxes.answer({Qt::Key_Return});
        QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
        // Confirms that the child is gone before its timer is run by hand; the function must then
        // find nothing to report.
        ASSERT_EQ(polite.endedBy(), SIGTERM);
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].first, std::chrono::seconds(5));
        timers[0].second();
        EXPECT_TRUE(status->text().isEmpty());
        EXPECT_TRUE(offer->isHidden());
    }
    // This child ignores SIGTERM, so End reaches it without effect.
    NamedChild stubborn(NamedChild::Terminate::Ignored);
    ASSERT_TRUE(showAndSelect(stubborn));
    Boxes boxes;
    boxes.answer({Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    // The second End has set a timer of its own, at position 1.
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_TRUE(status->text().isEmpty());  // nothing before the time is up
    timers[1].second();
    EXPECT_EQ(status->text(), QStringLiteral("sleep (") + QString::number(stubborn.pid()) +
                                  QStringLiteral(") is still running 5 s after End Process."));
    EXPECT_FALSE(offer->isHidden());
    // The offer still asks before it kills, so the click needs an answer of its own.
    Boxes again;
    again.answer({Qt::Key_Return});
    QTest::mouseClick(offer, Qt::LeftButton);
    ASSERT_EQ(again.seen.size(), 1);
    EXPECT_EQ(again.seen[0], QStringLiteral("procConfirm: Kill sleep (") +
                                 QString::number(stubborn.pid()) + QStringLiteral(")?"));
    // SIGKILL cannot be ignored, so it ends even this child.
    EXPECT_EQ(stubborn.endedBy(), SIGKILL);
    EXPECT_TRUE(offer->isHidden());
}

TEST_F(ProcessPageTest, AZombieIsNotEndedAndItsMessageNamesTheParent) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    // The child is dead but not collected, and its parent is the test program, so the message has
    // to name the test itself.
    ASSERT_TRUE(child.killToZombie());
    std::ifstream in("/proc/self/stat");
    const std::string self{std::istreambuf_iterator<char>(in), {}};
    // The stat line has the form "123 (tests) S 1 …". Here " (" is at 3 and the last ")" at 10, so
    // 10 - 3 - 2 = 5 characters from position 5 give "tests". The last parenthesis is sought
    // because a name may contain some itself.
    const auto open = self.find(" (");
    const QString parent =
        QString::fromStdString(self.substr(open + 2, self.rfind(')') - open - 2));
    Boxes boxes;
    boxes.answer({Qt::Key_Return, Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0], QStringLiteral("procError: sleep (") + QString::number(child.pid()) +
                                 QStringLiteral(") has already exited and waits for its parent ") +
                                 parent + QStringLiteral(" (") + QString::number(::getpid()) +
                                 QStringLiteral(") to collect it"));
    // Listed as a zombie, it offers nothing to end. (Its command line is gone with it.)
    refresh();
    // The child's name was found in its command line, which a zombie no longer has, so the filter
    // uses the PID. Other processes may contain the same digits, so more than one row is allowed
    // and the sort puts the lowest PID on top.
    filterFor(std::to_string(child.pid()));
    page.view()->sortByColumn(ProcessColumn::Pid, Qt::AscendingOrder);
    ASSERT_GE(rows(), 1);
    // Makes sure that the first row is the child's before the state and the buttons are judged by
    // it.
    ASSERT_EQ(page.view()->model()->index(0, ProcessColumn::Pid).data().toInt(), child.pid());
    selectFirstRow();
    EXPECT_EQ(page.view()->model()->index(0, ProcessColumn::State).data().toString(),
              QStringLiteral("Zombie"));
    EXPECT_FALSE(find<QPushButton>(&page, "procEndBtn")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(&page, "procKillBtn")->isEnabled());
}

TEST_F(ProcessPageTest, EndingThisProgramIsRefusedBeforeAnyQuestion) {
    ASSERT_TRUE(waitUntil([&] {
        refresh();
        filterFor(std::to_string(::getpid()));
        // Several rows may match the digits of the PID, hence at least one and the sort below.
        return rows() >= 1;
    }));
    page.show();
    page.view()->sortByColumn(ProcessColumn::Pid, Qt::AscendingOrder);
    selectFirstRow();
    Boxes boxes;
    // The second answer would take a confirmation that must not come; the count below would show
    // it.
    boxes.answer({Qt::Key_Return, Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procKillBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("procError: ")));
    EXPECT_TRUE(boxes.seen[0].endsWith(QStringLiteral(") is this program itself")));
}

TEST_F(ProcessPageTest, KeysEndKillDetailsFindAndClear) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    // Shortcuts go to the focused widget of the active window, which a closed box leaves.
    const auto focus = [this](QWidget* widget) {
        // The window becomes active some time after the request, and a key sent before that would
        // not reach the shortcut.
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        widget->setFocus();
    };
    // The keys with the start of the question each must ask: Delete ends, Shift+Delete kills.
    const std::pair<QKeyCombination, QString> keys[] = {
        {QKeyCombination(Qt::Key_Delete), QStringLiteral("procConfirm: End sleep (")},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete),
         QStringLiteral("procConfirm: Kill sleep (")},
    };
    for (const auto& [key, asked] : keys) {
        focus(page.view());
        // Answered by a click: the offscreen platform leaves the keyboard focus in the page.
        QString seen;
        answerDialog<QMessageBox>([&seen](QMessageBox& box) {
            seen = box.text();
            box.button(QMessageBox::Cancel)->click();
        });
        QTest::keyClick(page.view(), key.key(), key.keyboardModifiers());
        // box.text() lacks the box's object name, so the prefix is added to match the form of the
        // texts in the table.
        EXPECT_TRUE((QStringLiteral("procConfirm: ") + seen).startsWith(asked))
            << seen.toStdString();
    }
    // Both questions were cancelled, so neither key may have cost the child its life.
    EXPECT_TRUE(child.running());

    focus(page.view());
    QTest::keyClick(page.view(), Qt::Key_Return);
    // Looked up as a child of the page; the key press has already returned, so the details window
    // does not block as the question boxes do.
    auto* details = page.findChild<ProcessDetailsWindow*>(QStringLiteral("procDetails"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->key().pid, child.pid());
    EXPECT_TRUE(details->isVisible());
    details->close();

    auto* filter = find<QLineEdit>(&page, "procFilter");
    focus(page.view());
    QTest::keyClick(page.view(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter->hasFocus());
    // The filter still holds the child's name from showAndSelect, so an empty text shows that
    // Escape cleared it.
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
}

// Makes a record without a real process, so that owner, CPU share and kind are exactly what a test
// needs. The second part of the key is the same for all, so the PID must differ.
process::Process listed(pid_t pid, uid_t uid, double cpu, bool kernelThread = false) {
    process::Process p;
    p.key = {pid, 1};
    // On Linux, kernel threads are children of process 2.
    p.parentPid = kernelThread ? 2 : 1;
    p.name = kernelThread ? "kworker/0:1" : "worker";
    p.uid = uid;
    p.user = std::to_string(uid);
    p.commandLine = kernelThread ? "[kworker/0:1]" : "/usr/bin/worker";
    p.cpuPercent = cpu;
    p.kernelThread = kernelThread;
    p.state = 'S';
    return p;
}

TEST_F(ProcessPageTest, ViewsAndKernelThreadsChooseTheRowsAndTheCountSaysSo) {
    const uid_t me = ::getuid();
    // Just needs to differ from the user running the test; no account of that number has to exist.
    const uid_t other = me + 1;
    // Six records: 2 and 13 are kernel threads, 11 and 12 belong to this user, 10 and 14 to
    // another, and only 10 and 12 use CPU time.
    page.showProcesses({listed(2, 0, 0, true), listed(10, other, 5), listed(11, me, 0),
                        listed(12, me, 1.5), listed(13, 0, 0, true), listed(14, other, 0)});
    auto* count = find<QLabel>(&page, "procCount");
    auto* views = find<QComboBox>(&page, "procViewCombo");
    auto* threads = find<QCheckBox>(&page, "procKernelThreadsCheck");
    EXPECT_FALSE(threads->isChecked());
    struct Case {
        const char* view;
        bool kernelThreads;
        const char* filter;
        std::vector<pid_t> shown;
        const char* count;
    };
    // The total counts all records, kernel threads too: without them 6 - 2 = 4 rows are left,
    // hence "4 of 6 processes", and when nothing is left out the text is plain "6 processes".
    // Allowing kernel threads adds none to "Active", because 2 and 13 have a CPU share of 0. In
    // the last row the view leaves 11 and 12, and the filter "12" then takes away 11.
    const Case cases[] = {
        {"All processes", false, "", {10, 11, 12, 14}, "4 of 6 processes"},
        {"All processes", true, "", {2, 10, 11, 12, 13, 14}, "6 processes"},
        {"My processes", false, "", {11, 12}, "2 of 6 processes"},
        {"Active", false, "", {10, 12}, "2 of 6 processes"},
        {"Active", true, "", {10, 12}, "2 of 6 processes"},
        {"All processes", true, "kworker", {2, 13}, "2 of 6 processes"},
        {"My processes", false, "12", {12}, "1 of 6 processes"},
    };
    // A fixed order, so the rows can be compared with the lists above one by one.
    page.view()->sortByColumn(ProcessColumn::Pid, Qt::AscendingOrder);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.filter);
        // Each case sets the view, the check box and the filter, so nothing is left over from the
        // case before.
        views->setCurrentText(QString::fromLatin1(c.view));
        threads->setChecked(c.kernelThreads);
        filterFor(c.filter);
        std::vector<pid_t> shown;
        for (int row = 0; row < rows(); ++row) {
            shown.push_back(page.view()->model()->index(row, ProcessColumn::Pid).data().toInt());
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(count->text(), QString::fromLatin1(c.count));
    }
}

// For another user's process, or a lower nice value, the action says that it needs
// authentication and, on Authenticate…, is handed to the privileged route.
TEST_F(ProcessPageTest, WhatNeedsMoreRightsIsAskedForAndHandedOnAfterAuthentication) {
    std::vector<PrivilegedRequest> asked;
    // Runs on another thread, as the route does. The test reads a new entry only after the status
    // line has reported its result, when the writing is over.
    page.setPrivilegedRunner([&asked](std::stop_token, const PrivilegedRequest& request) {
        asked.push_back(request);
        return PrivilegedResult{PrivilegedResult::Outcome::Done, {}};
    });
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    // Takes the whole key from the page's model, since a request is compared by more than the PID.
    process::ProcessKey key;
    for (const auto& p : page.model().processList()) {
        key = p.key.pid == child.pid() ? p.key : key;
    }
    auto* status = find<QLabel>(&page, "procStatus");
    const QString who = QStringLiteral("sleep (") + QString::number(child.pid()) + QLatin1Char(')');

    // One's own process: a lower nice value needs authentication.
    page.setActingUser(::getuid(), false);
    QStringList seen;
    const auto note = [&seen](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        seen << box.objectName() + QStringLiteral(": ") + box.text();
    };
    // The waits are nested because the boxes follow one another within a single trigger(): the
    // authentication box appears only after the priority dialog was accepted, and its answer has
    // to be arranged by then.
    whenShown(QStringLiteral("procPriorityDialog"), [&](QDialog& dialog) {
        // Going from 0 down to -5 raises the priority, which an ordinary user may not do even for
        // a process of their own.
        static_cast<QInputDialog&>(dialog).setIntValue(-5);
        dialog.accept();
        whenShown(QStringLiteral("procAuthenticate"), [&](QDialog& box) {
            note(box);
            // The default button is the one that goes on with authentication.
            static_cast<QMessageBox&>(box).defaultButton()->click();
        });
    });
    menuAction("procMenu", QStringLiteral("Change Priority…"))->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], QStringLiteral("procAuthenticate: Changing the priority of ") + who +
                           QStringLiteral(" needs authentication."));
    // The route runs on a thread of its own; its result reaches the status line after it.
    ASSERT_TRUE(waitUntil([&] {
        return status->text() == QStringLiteral("Changed the priority of ") + who +
                                     QStringLiteral(" with authentication.");
    }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (PrivilegedRequest{.key = key, .signal = std::nullopt, .nice = -5}));
    EXPECT_EQ(child.niceValue(), 0);  // the fake route changed nothing itself

    // Another user's: End asks first, then says it needs authentication; Cancel leaves it be.
    page.setActingUser(::getuid() + 1, false);
    seen.clear();
    // Two boxes in a row again: the question is agreed to, then the authentication is cancelled.
    whenShown(QStringLiteral("procConfirm"), [&](QDialog& dialog) {
        note(dialog);
        static_cast<QMessageBox&>(dialog).defaultButton()->click();
        whenShown(QStringLiteral("procAuthenticate"), [&](QDialog& box) {
            note(box);
            static_cast<QMessageBox&>(box).button(QMessageBox::Cancel)->click();
        });
    });
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringLiteral("procConfirm: End ") + who + QLatin1Char('?'));
    EXPECT_EQ(seen[1], QStringLiteral("procAuthenticate: Ending ") + who +
                           QStringLiteral(" needs authentication."));
    // Still the one request from before: the cancelled End did not reach the route.
    EXPECT_EQ(asked.size(), 1u);
    Boxes stopped;
    // A single Return is enough to take Stop to the route.
    stopped.answer({Qt::Key_Return});
    menuAction("procMenu", QStringLiteral("Stop"))->trigger();
    ASSERT_TRUE(waitUntil([&] {
        return status->text() ==
               QStringLiteral("Stopped ") + who + QStringLiteral(" with authentication.");
    }));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (PrivilegedRequest{.key = key, .signal = process::Signal::Stop}));
    EXPECT_TRUE(child.running());
    // The page must leave the act to the route: the fake one sent no signal, so a stopped child
    // would mean that the page had sent one itself.
    EXPECT_EQ(child.stateLetter(), 'S');
}

// The header's menu chooses columns; the order comes from moving them; both come back in a
// page restored from what the first one kept.
TEST_F(ProcessPageTest, ChosenColumnsAndTheirOrderComeBack) {
    page.show();
    std::vector<process::ReadExtras> asked;
    QObject::connect(&page, &ProcessPage::focusChanged, &page,
                     [&](const process::ReadFocus& focus) {
                         // The signal may repeat what was asked before, so only changes are kept.
                         if (asked.empty() || !(asked.back() == focus.shownProcesses)) {
                             asked.push_back(focus.shownProcesses);
                         }
                     });
    // Threads is among the default columns, so this hides it, while the next two add a column
    // each. Hiding it changes nothing in what has to be read, which leaves two entries: one with
    // disk figures, then one with the control group as well.
    menuAction("procColumnsMenu", QStringLiteral("Threads"))->trigger();
    menuAction("procColumnsMenu", QStringLiteral("Disk read"))->trigger();
    menuAction("procColumnsMenu", QStringLiteral("Unit"))->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].diskIo);
    EXPECT_TRUE(asked[0].diskIoOfRunningOnly);
    EXPECT_FALSE(asked[0].controlGroup);
    EXPECT_TRUE(asked[1].diskIo && asked[1].controlGroup && !asked[1].sharedMemory);
    QHeaderView* header = page.view()->header();
    // moveSection() takes positions on screen, so the column's present one is looked up first. The
    // column numbers in the model stay as they are.
    header->moveSection(header->visualIndex(ProcessColumn::Name), 0);
    menuAction("procColumnsMenu", QStringLiteral("CPU % of the whole machine"))->trigger();
    EXPECT_EQ(page.view()->model()->headerData(ProcessColumn::Cpu, Qt::Horizontal).toString(),
              QStringLiteral("CPU % (whole machine)"));

    const auto kept = page.state();
    // The columns stand in the order seen on screen: name moved to the front, threads gone, the
    // two added ones at the end.
    EXPECT_EQ(kept.columns,
              QStringLiteral("name,pid,user,cpu,memory,state,started,command,diskRead,unit"));
    ProcessPage restored;
    restored.restore(kept);
    EXPECT_EQ(restored.state(), kept);
    // A restored page has to ask for the same extra readings, or its added columns would have
    // nothing to show.
    EXPECT_EQ(restored.extras(), asked.back());
    EXPECT_TRUE(restored.view()->header()->isSectionHidden(ProcessColumn::Threads));
    // logicalIndex(0) is the column that stands first on screen.
    EXPECT_EQ(restored.view()->header()->logicalIndex(0), ProcessColumn::Name);
    EXPECT_EQ(restored.view()->model()->headerData(ProcessColumn::Cpu, Qt::Horizontal).toString(),
              QStringLiteral("CPU % (whole machine)"));

    menuAction("procColumnsMenu", QStringLiteral("Restore Default Columns"))->trigger();
    EXPECT_EQ(page.state().columns, QString());
    EXPECT_EQ(page.extras(), process::ReadExtras{});
}

// A refresh reads the shown columns' files for the rows in view alone, but the sort column's for
// every process: sorted by shared memory, rows that were never in view are in their place.
TEST(ProcessPageFocus, RowsInViewAreReadWithTheShownColumnsAndEveryRowWithTheSortColumn) {
    testApp();
    process::ProcTree tree;
    constexpr int kCount = 60;
    // PIDs 100 to 159. The third field of statm is the number of shared pages, set to the PID
    // here, so an order by shared memory is an order by PID.
    for (pid_t pid = 100; pid < 100 + kCount; ++pid) {
        tree.add({.pid = pid});
        // The later the PID, the more shared memory.
        tree.write(pid, "statm", "900 500 " + std::to_string(pid) + " 1 0 10 0\n");
    }
    ProcessPage page(tree.path());
    // Shared memory is shown but not sorted by, so it is needed just for the rows in view.
    page.restore({.columns = QStringLiteral("pid,name,shared")});
    page.resize(500, 300);
    // Without being shown the page would have no rows in view to report.
    page.show();
    process::ProcessReader reader(tree.path());
    // The reader learns what the page wants before it reads, and the events are handled afterwards
    // so that the view can lay out the new rows.
    const auto refresh = [&] {
        reader.setFocus(page.focus());
        page.showProcesses(reader.read());
        QCoreApplication::processEvents();
    };
    // The first reading fills an empty list; only then are there rows in view for the second one
    // to go by.
    refresh();
    refresh();
    const auto focus = page.focus();
    EXPECT_TRUE(focus.shownProcesses.sharedMemory);
    EXPECT_FALSE(focus.everyProcess.sharedMemory);
    ASSERT_FALSE(focus.shown.empty());
    // Makes sure that the page is too small for all 60 rows; otherwise the test could not tell the
    // rows in view from the rest.
    EXPECT_LT(focus.shown.size(), static_cast<std::size_t>(kCount));
    const QAbstractItemModel* model = page.view()->model();
    const auto pidOfRow = [&](int row) { return model->index(row, ProcessColumn::Pid).data(); };
    // The search needs the PIDs in ascending order, whatever order the rows have on screen.
    EXPECT_TRUE(std::binary_search(focus.shown.begin(), focus.shown.end(), pidOfRow(0).toInt()));

    page.view()->sortByColumn(ProcessColumn::SharedMemory, Qt::DescendingOrder);
    // A sort compares all rows, so the figure is now needed beyond the rows in view.
    EXPECT_TRUE(page.focus().everyProcess.sharedMemory);
    refresh();
    ASSERT_EQ(model->rowCount(), kCount);
    for (int row = 0; row < kCount; ++row) {
        // Row 0 has the most shared memory, 100 + 60 - 1 - 0 = 159, and row 59 the least, 100.
        // Rows without a reading of their own would break this sequence.
        ASSERT_EQ(pidOfRow(row).toInt(), 100 + kCount - 1 - row) << row;
    }

    // Scrolled to the end, the last rows are in view.
    page.view()->scrollToBottom();
    // Lets the scrolling take effect before the page is asked again for its rows in view.
    QCoreApplication::processEvents();
    const auto bottom = page.focus().shown;
    ASSERT_FALSE(bottom.empty());
    // The list is in ascending order of PID, so its front is the lowest one, which the descending
    // sort has put in the last row.
    EXPECT_EQ(bottom.front(), 100);
}

TEST_F(ProcessPageTest, ButtonsThatLoseTheirProcessHandTheFocusToTheList) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    for (const char* name : {"procEndBtn", "procKillBtn"}) {
        SCOPED_TRACE(name);
        // The previous round filtered the row away, so it has to be selected again before the
        // button is enabled.
        selectFirstRow();
        auto* button = find<QPushButton>(&page, name);
        ASSERT_TRUE(button->isEnabled());
        button->setFocus();
        // No row matches this text, so the selected process leaves the list and the button, which
        // has the focus, is disabled.
        filterFor("no-such-process-" + child.name());
        ASSERT_FALSE(button->isEnabled());
        // focusWidget() tells which widget inside the page has the focus even when the window is
        // not active, so the test need not activate it.
        EXPECT_EQ(page.focusWidget(), page.view());
        // Brings the child's row back for the next button.
        filterFor(child.name());
    }
}

}  // namespace
}  // namespace telvix::ui
