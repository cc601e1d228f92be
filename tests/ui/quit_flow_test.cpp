/*
 * Checks when a quit asks first and what it stops. The Quit button, Ctrl+Q and the close event can
 * put up the "quitQuestion" box if logging runs or an export is being written, while
 * quitWithoutAsking goes past it. The tests never end the program: they read the outcome from
 * session.quitting, the scheduler's status and the number of question boxes under the window.
 * Exports write into a temporary folder that outlives the window, so what a cancelled one leaves
 * can be looked at afterwards.
 */
#include "ui/quit_flow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <string>
#include <thread>

#include "snapshot_test_support.h"
#include "ui/session.h"

namespace telvix::ui {
namespace {

using namespace testing;

// The window shown and active, so that keys and shortcuts reach it as they reach the user's.
struct ShownWindow : BuiltWindow {
    // activateWindow() is only a request, so the constructor waits until it is granted; before
    // that, focus and shortcuts would not work as the tests expect.
    ShownWindow() {
        widget->show();
        widget->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return widget->isActiveWindow(); }));
    }
    // Runs before the base class takes the window down, and also after tests that never started
    // logging or whose quit has already stopped it.
    ~ShownWindow() { ctx.logging.sched->Stop(); }

    // Starting at once is switched off, so the schedule counts as running without a run of its own
    // in the middle of the test. A failed ASSERT here leaves only this function; the test itself
    // goes on.
    void startLogging() {
        find<QLineEdit>("intervalEntry")->setText(QStringLiteral("60"));
        find<QCheckBox>("runOnStartCheck")->setChecked(false);
        find<QPushButton>("schedStartBtn")->click();
        ASSERT_TRUE(logging());
    }
    bool logging() const { return ctx.logging.sched->Status().Running; }

    QMessageBox* question() const { return find<QMessageBox>("quitQuestion"); }
    // Counts box objects, not visible boxes: one that is closed but not yet deleted still counts.
    int questions() const {
        return static_cast<int>(
            widget->findChildren<QMessageBox*>(QStringLiteral("quitQuestion")).size());
    }
    // Closes the window as the window manager's close button does.
    bool closeAccepted() {
        // sendEvent returns once the window has handled the event. Unlike QWidget::close(), it
        // does not hide the window when the event is accepted, so a test can send another.
        QCloseEvent close;
        QApplication::sendEvent(widget.get(), &close);
        return close.isAccepted();
    }
};

TEST(QuitFlow, AButtonThatDisablesItselfHandsTheFocusToTheOneThatTakesItsPlace) {
    ShownWindow w;
    auto* start = w.find<QPushButton>("startBtn");
    auto* pause = w.find<QPushButton>("pauseBtn");
    start->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), start);

    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(w.ctx.session.running);
    // Left to itself, Qt moves the focus from a button being disabled to the next widget in the
    // tab order, which need not be this one.
    EXPECT_EQ(QApplication::focusWidget(), pause);

    QTest::keyClick(pause, Qt::Key_Space);
    ASSERT_FALSE(w.ctx.session.running);
    EXPECT_EQ(QApplication::focusWidget(), start);

    // The next Space starts again rather than ending the program.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.ctx.session.running);
    EXPECT_FALSE(w.ctx.session.quitting);
    // The fixture's destructor stops only the scheduler, so the monitoring started here is paused
    // by hand.
    onPause(w.ctx);
}

TEST(QuitFlow, NothingUnderWayQuitsAtOnce) {
    const struct {
        const char* what;
        void (*quit)(ShownWindow&);
    } ways[] = {
        {"Quit", [](ShownWindow& w) { w.find<QPushButton>("quitBtn")->click(); }},
        {"Ctrl+Q",
         [](ShownWindow& w) { QTest::keyClick(w.widget.get(), Qt::Key_Q, Qt::ControlModifier); }},
        {"close", [](ShownWindow& w) { w.closeAccepted(); }},
    };
    // Each way gets a window of its own, since a quit leaves session.quitting set.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ShownWindow w;
        // Monitoring alone is no reason to ask; the empty group below shows that the quit has
        // stopped it.
        onStart(w.ctx);
        way.quit(w);
        EXPECT_EQ(w.questions(), 0);
        EXPECT_TRUE(w.ctx.session.quitting);
        EXPECT_EQ(w.ctx.session.group.size(), 0u);
    }
}

TEST(QuitFlow, QuittingWhileLoggingRunsAsksOnceAndCancelKeepsItRunning) {
    ShownWindow w;
    w.startLogging();

    w.find<QPushButton>("quitBtn")->click();
    // The click returns with the box still open, so the test can go on acting on both the window
    // and the box.
    QMessageBox* question = w.question();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->informativeText().contains(QStringLiteral("logging")));
    // Asked again while the question is open, by any way: still one question.
    QTest::keyClick(w.widget.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.closeAccepted());
    EXPECT_EQ(w.questions(), 1);
    EXPECT_TRUE(w.logging());

    // Enter answers with the default: keep going.
    QTest::keyClick(question, Qt::Key_Return);
    // The box object goes away through the event loop, hence a wait instead of a direct check.
    EXPECT_TRUE(waitUntil([&] { return w.questions() == 0; }));
    EXPECT_TRUE(w.logging());
    EXPECT_FALSE(w.ctx.session.quitting);
    EXPECT_TRUE(w.widget->isVisible());
}

TEST(QuitFlow, QuitAnywayStopsLoggingAndDontAskAgainIsKept) {
    ShownWindow w;
    w.startLogging();
    // Refused although this attempt does end in a quit: the window stays until the question is
    // answered.
    EXPECT_FALSE(w.closeAccepted());
    ASSERT_NE(w.question(), nullptr);
    w.find<QCheckBox>("dontAskAgainCheck")->setChecked(true);
    w.find<QPushButton>("quitAnywayBtn")->click();
    EXPECT_FALSE(w.logging());
    EXPECT_TRUE(w.ctx.session.quitting);
    // "Don't ask again" is kept by unticking the same setting that the next test unticks by hand.
    EXPECT_FALSE(w.find<QCheckBox>("askBeforeQuitCheck")->isChecked());
    // The quit under way closes the window without asking.
    EXPECT_TRUE(w.closeAccepted());
}

TEST(QuitFlow, UntickedAskBeforeQuitQuitsAtOnceWhileLogging) {
    ShownWindow w;
    w.find<QCheckBox>("askBeforeQuitCheck")->setChecked(false);
    w.startLogging();
    w.find<QPushButton>("quitBtn")->click();
    EXPECT_EQ(w.questions(), 0);
    EXPECT_FALSE(w.logging());
    EXPECT_TRUE(w.ctx.session.quitting);
}

TEST(QuitFlow, AnExportUnderWayIsAskedForAndCancelledByTheQuit) {
    // Declared outside the block so that the folder is still there after the window and its export
    // are gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ShownWindow w;
        new ExportJob(w.widget.get(), QStringLiteral("Export JSON"),
                      dir.filePath(QStringLiteral("out.json")), &writeUntilRefused);
        // Comparing the whole list also shows that the export is the only reason given while
        // logging is off.
        EXPECT_EQ(workQuitWouldStop(w.ctx),
                  QStringList{QStringLiteral("An export is being written; quitting cancels it "
                                             "and leaves the file as it was.")});
        QTest::keyClick(w.widget.get(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_NE(w.question(), nullptr);
        w.find<QPushButton>("quitAnywayBtn")->click();
        EXPECT_TRUE(w.ctx.session.quitting);
    }
    // The window went as the end of the event loop takes it, with the export cancelled.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A signal's way: the question, even one already open, is not asked.
TEST(QuitFlow, AQuitFromOutsideStopsLoggingAndTheExportWithoutAsking) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ShownWindow w;
        w.startLogging();
        new ExportJob(w.widget.get(), QStringLiteral("Export JSON"),
                      dir.filePath(QStringLiteral("out.json")), &writeUntilRefused);
        w.find<QPushButton>("quitBtn")->click();
        // Two pieces of work are under way, yet there is one question for both.
        ASSERT_EQ(w.questions(), 1);

        quitWithoutAsking(*w.widget);
        EXPECT_FALSE(w.logging());
        EXPECT_TRUE(w.ctx.session.quitting);
        EXPECT_TRUE(w.closeAccepted());
        quitWithoutAsking(*w.widget);  // a second signal changes nothing
    }
    // The folder began empty, so the cancelled export has left no out.json behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace telvix::ui
