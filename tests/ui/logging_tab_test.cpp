/*
 * Drives the scheduled-logging controls of a fully built window and checks what reaches the log
 * text, the status label and the scheduler. Input goes in through the real fields and buttons, and
 * results are read back from widgets found by object name. Some effects are checked straight after
 * a click; others go through waitUntil, because they arrive only while the test waits. gtest makes
 * a new fixture for each test, so window, context and scheduler are shared only by the steps
 * within one test. Two tests leave the scheduler out and append to the shared log directly to
 * check how it is trimmed.
 */
#include "ui/tabs/logging_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "common/utf8.h"
#include "snapshot_test_support.h"

namespace telvix::ui {
namespace {

using namespace testing;

// Must equal the text the log opens with: the idle-stop test waits until the log differs from it,
// and a mismatch would end that wait at once.
const QString kInitialLog = QStringLiteral("Logging events will appear here.\n");

class LoggingTabTest : public ::testing::Test {
protected:
    // Runs before w is destroyed, so a run that a test leaves going, or that a failed ASSERT cut
    // short, ends while the window and its context still exist.
    void TearDown() override { w.ctx.logging.sched->Stop(); }

    QString log() const { return w.find<QPlainTextEdit>("schedLog")->toPlainText(); }
    QString status() const { return w.find<QLabel>("schedStatusLabel")->text(); }
    // Asks the scheduler rather than the label, so a start or stop can be checked right after the
    // click.
    bool running() const { return w.ctx.logging.sched->Status().Running; }

    // Fills in all three inputs each time, so nothing carries over from an earlier case in the
    // same window. click() emits its signal before it returns.
    void start(const QString& interval, const QString& stopAfter, bool runOnStart) {
        w.find<QLineEdit>("intervalEntry")->setText(interval);
        w.find<QLineEdit>("stopAfterEntry")->setText(stopAfter);
        w.find<QCheckBox>("runOnStartCheck")->setChecked(runOnStart);
        w.find<QPushButton>("schedStartBtn")->click();
    }

    // The pattern is a regular expression, so callers escape brackets and parentheses. It must
    // fill everything between the time stamp and the line's end: "Started" does not match "log
    // scheduler started (every 1s)". Extra matches are fine, since a run may tick more often than
    // a test needs.
    bool logShows(const QString& pattern, int times = 1) const {
        return log().count(QRegularExpression(QStringLiteral(R"(\[\d\d:\d\d:\d\d\] )") + pattern +
                                              QStringLiteral("\n"))) >= times;
    }

    BuiltWindow w;
};

TEST_F(LoggingTabTest, FieldsAreReadAsWholeSeconds) {
    struct Case {
        const char* interval;
        const char* stopAfter;
        const char* refusal;  // null when the run starts
        const char* startLine;
    };
    // Surrounding white space, Unicode spaces included, a plus sign and trailing text are
    // accepted, but the digits must come first: "15s" is 15 and "s15" is refused. A blank
    // stop-after is accepted where a blank interval is not. 9223372036 is the most whole seconds
    // that fit in signed 64-bit nanoseconds, and one more is refused.
    const Case cases[] = {
        {" 15 ", "", nullptr, "every 15s"},
        {"15s", "   ", nullptr, "every 15s"},
        {"\u00a0\u300015\u2003", "+30 seconds", nullptr, "every 15s"},
        {"+7", "9223372036", nullptr, "every 7s"},
        {"abc", "", "Invalid interval seconds.", nullptr},
        {"0", "", "Invalid interval seconds.", nullptr},
        {"-5", "", "Invalid interval seconds.", nullptr},
        {"", "", "Invalid interval seconds.", nullptr},
        {"  ", "", "Invalid interval seconds.", nullptr},
        {"+", "", "Invalid interval seconds.", nullptr},
        {"s15", "", "Invalid interval seconds.", nullptr},
        {"9223372037", "", "Invalid interval seconds.", nullptr},
        {"99999999999999999999", "", "Invalid interval seconds.", nullptr},
        {"15", "0", "Invalid stop-after seconds.", nullptr},
        {"15", "later", "Invalid stop-after seconds.", nullptr},
        {"15", "-1", "Invalid stop-after seconds.", nullptr},
        {"15", "9223372037", "Invalid stop-after seconds.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.interval << "\" / \"" << c.stopAfter << '"');
        // The log grows from case to case. Only the text after this point counts, or the first
        // case's "every 15s" line would satisfy the next two.
        const QString before = log();
        start(QString::fromUtf8(c.interval), QString::fromUtf8(c.stopAfter), false);
        if (c.refusal) {
            const ShownMessage message = takeMessage(w.widget.get());
            EXPECT_EQ(message.title, QStringLiteral("Logging"));
            EXPECT_EQ(message.text, QString::fromLatin1(c.refusal));
            EXPECT_FALSE(running());
            EXPECT_EQ(log(), before);
        } else {
            EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
            EXPECT_TRUE(running());
            EXPECT_TRUE(log()
                            .mid(before.size())
                            .contains(QStringLiteral("] log scheduler started (%1)\n")
                                          .arg(QString::fromLatin1(c.startLine))))
                << log().toStdString();
            // Stops the scheduler itself, not through the button, so its own "Stopped" line comes
            // last. Waiting for that line keeps it out of the next case, where a refusal must
            // leave the log unchanged.
            w.ctx.logging.sched->Stop();
            EXPECT_TRUE(waitUntil([&] { return log().endsWith(QStringLiteral("] Stopped\n")); }));
        }
    }
}

TEST_F(LoggingTabTest, RunCapturesOnEachTickAndStopsOnRequest) {
    // With no sample the job would log a skipped snapshot instead of a capture.
    setSample(w.ctx, sampleAt(0s));
    start(QStringLiteral("1"), QString(), true);
    ASSERT_TRUE(running());
    EXPECT_TRUE(logShows(QStringLiteral("log scheduler started \\(every 1s\\)")));

    // The job's note and the engine's event after the job come through different queues.
    EXPECT_TRUE(waitUntil(
        [&] {
            // The run on start gives the first capture and the one-second tick the second, so two
            // of each show that the interval works too.
            return logShows(QStringLiteral("Snapshot Captured"), 2) &&
                   logShows(QStringLiteral("\\[Pause Interval\\]"), 2);
        },
        10000))
        << log().toStdString();
    EXPECT_TRUE(logShows(QStringLiteral("Started")));
    EXPECT_TRUE(logShows(QStringLiteral("Generating Snapshot")));
    // The count may pass 2 while the test waits, so any single digit from 2 up will do.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^RUNNING \([2-9]\)$)")).match(status()).hasMatch())
        << status().toStdString();

    w.find<QPushButton>("schedStopBtn")->click();
    EXPECT_FALSE(running());
    // The engine's stop line, then the click's: the job had ended, so nothing else follows.
    EXPECT_TRUE(waitUntil([&] {
        return QRegularExpression(QStringLiteral(R"(\] Stopped\n\[\d\d:\d\d:\d\d\] )"
                                                 R"(Logging stopped\n$)"))
            .match(log())
            .hasMatch();
    })) << log().toStdString();
    EXPECT_EQ(status(), QStringLiteral("OFF"));
    EXPECT_GE(storedCount(w.ctx), 2u);
    EXPECT_TRUE(waitUntil([&] {
        return w.find<QLabel>("snapCount")->text() ==
               QStringLiteral("Snapshots: %1").arg(storedCount(w.ctx));
    }));
}

TEST_F(LoggingTabTest, WithoutTelemetryEveryJobIsSkippedAndCounted) {
    start(QStringLiteral("1"), QString(), true);
    // An exact match, so the wait has to see the label while it still shows 1, before the next
    // tick.
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("RUNNING (1)"); }));
    EXPECT_TRUE(waitUntil(
        [&] { return logShows(QStringLiteral("snapshot skipped \\(no telemetry yet\\)")); }));
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("RUNNING (2)"); }));
    EXPECT_EQ(w.find<QLabel>("snapCount")->text(), QStringLiteral("Snapshots: 0"));
}

// Interval and stop-after both fall at one second and nothing runs on start, so the run must end
// without a capture from that first tick.
TEST_F(LoggingTabTest, StopAfterEndsTheRunByItself) {
    setSample(w.ctx, sampleAt(0s));
    start(QStringLiteral("1"), QStringLiteral("1"), false);
    EXPECT_TRUE(waitUntil([&] { return logShows(QStringLiteral("Completed")); }));
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("OFF"); }));
    EXPECT_FALSE(logShows(QStringLiteral("Snapshot Captured")));
}

TEST_F(LoggingTabTest, StopWhileIdleOnlyLogsTheStop) {
    w.find<QPushButton>("schedStopBtn")->click();
    EXPECT_TRUE(waitUntil([&] { return log() != kInitialLog; }));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Logging events will appear here\.\n)"
                                                  R"(\[\d\d:\d\d:\d\d\] Logging stopped\n$)"))
                    .match(log())
                    .hasMatch())
        << log().toStdString();
    EXPECT_EQ(status(), QStringLiteral("OFF"));
}

TEST_F(LoggingTabTest, LongLogKeepsItsNewestWholeCharacters) {
    // Texts of 60,001 bytes whose cut, 32,000 bytes from the end, falls at a character start or
    // inside a two-, three- or four-byte character.
    struct Case {
        const char* character;
        std::size_t cutInside;  // bytes of the character before the cut
    };
    for (const Case c : {Case{"a", 0}, Case{"\u00e9", 1}, Case{"\u20ac", 2}, Case{"\U0001F600", 1},
                         Case{"\U0001F600", 3}}) {
        SCOPED_TRACE(::testing::Message() << c.character << " cut after " << c.cutInside);
        const std::string character = c.character;
        const std::size_t total = kSchedLogLimit + 1;
        const std::size_t cut = total - kSchedLogKeep;
        // Places the character so that the cut lands cutInside bytes into it. For the two-byte
        // case the cut is at 60,001 - 32,000 = 28,001, so 28,000 bytes of x come first.
        std::string text(cut - c.cutInside, 'x');
        text += character;
        text += std::string(total - text.size(), 'y');
        w.find<QPlainTextEdit>("schedLog")->setPlainText(QString::fromStdString(text));

        w.ctx.shared.appendToLog("[10:00:00] next\n");

        const std::string result = log().toStdString();
        // A split character is dropped whole, so the kept text starts after it: 28,001 - 1 + 2 =
        // 28,002 for the two-byte case. With nothing split, the character itself is the first one
        // kept.
        const std::size_t keptFrom = c.cutInside == 0 ? cut : cut - c.cutInside + character.size();
        EXPECT_EQ(result, text.substr(keptFrom) + "[10:00:00] next\n");
    }
}

// The length is judged before the new line is added: 60,000 bytes pass, and the 16 appended bytes
// bring the log to 60,016 without a cut.
TEST_F(LoggingTabTest, LogAtTheLimitIsNotCut) {
    const std::string text(kSchedLogLimit, 'x');
    w.find<QPlainTextEdit>("schedLog")->setPlainText(QString::fromStdString(text));
    w.ctx.shared.appendToLog("[10:00:00] next\n");
    EXPECT_EQ(log().toStdString(), text + "[10:00:00] next\n");
}

TEST_F(LoggingTabTest, QuitStopsARunningLogOnceConfirmed) {
    setSample(w.ctx, sampleAt(0s));
    start(QStringLiteral("1"), QString(), true);
    ASSERT_TRUE(running());
    w.find<QPushButton>("quitBtn")->click();
    // The first click only asks; the run goes on until the confirming button is clicked.
    EXPECT_TRUE(running());
    auto* quitAnyway = w.find<QPushButton>("quitAnywayBtn");
    ASSERT_NE(quitAnyway, nullptr);
    quitAnyway->click();
    EXPECT_FALSE(running());
    // That line belongs to the stop button's click, so quitting must end the run without it.
    EXPECT_FALSE(log().contains(QStringLiteral("Logging stopped")));
}

}  // namespace
}  // namespace telvix::ui
