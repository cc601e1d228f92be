/*
 * Drives a built window's session through its buttons and through onStart, onPause, addCollector
 * and startNowWanted, then checks the header, the tasks and the recorded samples. The state comes
 * from the window's context: session.group holds the session's tasks, session.pageGroups those
 * bound to a page, and telemetry the last sample and the histories. Samples arrive while the test
 * goes on, so the tests poll with waitUntil and pause before comparing values that must come from
 * the same sample.
 */
#include "ui/session.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <memory>

#include "built_window.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::waitUntil;

// The snapshot button and the three export buttons share one flag because they switch together:
// off in IDLE, on in RUNNING and still on in PAUSED.
struct HeaderState {
    const char* status;
    QColor lamp;
    bool start, pause, snapAndExports;
};

void expectState(BuiltWindow& w, const HeaderState& want) {
    EXPECT_EQ(w.find<QLabel>("statusLabel")->text(), QString::fromLatin1(want.status));
    EXPECT_EQ(w.find<Lamp>("led")->color(), want.lamp) << want.status;
    EXPECT_EQ(w.find<QPushButton>("startBtn")->isEnabled(), want.start) << want.status;
    EXPECT_EQ(w.find<QPushButton>("pauseBtn")->isEnabled(), want.pause) << want.status;
    for (const char* name : {"snapBtn", "exportJSONBtn", "exportCSVBtn", "exportHTMLBtn"}) {
        EXPECT_EQ(w.find<QPushButton>(name)->isEnabled(), want.snapAndExports)
            << name << " when " << want.status;
    }
}

// A zero stamp means nothing has been recorded yet. The figures cannot tell that, as a real sample
// may hold a 0.
bool sampleArrived(WindowContext& ctx) {
    return !ctx.telemetry.lastStats().TS.isZero();
}

// Counts in a local copy, so the number is that of one moment even while the sampler goes on
// recording.
std::size_t held(WindowContext& ctx, monitor::Series series) {
    TelemetryFrame frame;
    ctx.telemetry.copyInto(frame);
    return frame.of(series).size();
}

// Only the exact words RUNNING and PAUSED have colours of their own. Lower case, a trailing space
// or an empty text gives the same grey as IDLE.
TEST(LampColor, FollowsTheWholeStatusText) {
    const struct {
        const char* state;
        QColor color;
    } cases[] = {
        {"RUNNING", {0, 255, 198, 255}},    {"PAUSED", {153, 0, 0, 255}},
        {"IDLE", {160, 160, 160, 255}},     {"running", {160, 160, 160, 255}},
        {"RUNNING ", {160, 160, 160, 255}}, {"", {160, 160, 160, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lampColor(QString::fromLatin1(c.state)), c.color) << '"' << c.state << '"';
    }
}

TEST(Session, StartAndPauseDriveTheHeader) {
    BuiltWindow w;
    expectState(w, {"IDLE", {160, 160, 160, 255}, true, false, false});
    w.find<QPushButton>("startBtn")->click();
    expectState(w, {"RUNNING", {0, 255, 198, 255}, false, true, true});
    EXPECT_TRUE(w.ctx.session.running);
    onStart(w.ctx);  // a second Start changes nothing
    // The sampler, the temperature reader and the file systems' alert reader.
    EXPECT_EQ(w.ctx.session.group.size(), 3u);

    w.find<QPushButton>("pauseBtn")->click();
    expectState(w, {"PAUSED", {153, 0, 0, 255}, true, false, true});
    EXPECT_FALSE(w.ctx.session.running);
    EXPECT_EQ(w.ctx.session.group.size(), 0u);
    // Pausing again must leave the header at PAUSED and not take it back to IDLE.
    onPause(w.ctx);
    expectState(w, {"PAUSED", {153, 0, 0, 255}, true, false, true});
}

TEST(Session, SamplesReachTheTargetsAndHistories) {
    BuiltWindow w;
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return sampleArrived(w.ctx); }));
    ASSERT_TRUE(waitUntil([&] { return held(w.ctx, monitor::Series::CPU) >= 2; }));
    // Pausing first keeps a new sample from landing between copyInto and lastStats, which would
    // make the two disagree.
    onPause(w.ctx);

    TelemetryFrame frame;
    w.ctx.telemetry.copyInto(frame);
    const monitor::Stats last = w.ctx.telemetry.lastStats();
    EXPECT_EQ(frame.targets.TS, last.TS);
    EXPECT_EQ(frame.targets.CPU, last.CPU);
    EXPECT_GT(last.RAM, 0);
    const struct {
        monitor::Series series;
        double newest;
    } histories[] = {{monitor::Series::CPU, last.CPU},
                     {monitor::Series::RAM, last.RAM},
                     {monitor::Series::NetUpBps, last.NetUpBps},
                     {monitor::Series::NetDownBps, last.NetDownBps}};
    // The CPU history sets the length the others must match: a sample adds to all four or their
    // values would no longer line up by position.
    const auto count = frame.of(monitor::Series::CPU).size();
    for (const auto& h : histories) {
        const auto& values = frame.of(h.series);
        ASSERT_EQ(values.size(), count);
        EXPECT_EQ(values.back(), h.newest);
    }
}

TEST(Session, StartAfterPauseContinuesTheHistories) {
    BuiltWindow w;
    const auto ram = [&] { return held(w.ctx, monitor::Series::RAM); };
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return ram() >= 1; }));
    onPause(w.ctx);
    // Taken while paused, so the count stands still. Only a session that keeps the old values can
    // exceed it by adding to them.
    const auto afterFirst = ram();
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return ram() > afterFirst; }));
    onPause(w.ctx);
}

TEST(Session, QuitWhileRunningEndsTheSessionTasks) {
    BuiltWindow w;
    onStart(w.ctx);
    w.find<QPushButton>("quitBtn")->click();
    EXPECT_EQ(w.ctx.session.group.size(), 0u);
}

TEST(Session, DestroyingTheWindowWhileRunningReturnsPromptly) {
    auto w = std::make_unique<BuiltWindow>();
    w->find<QCheckBox>("perCoreToggle")->setChecked(true);
    onStart(w->ctx);
    // The sampler (per-core figures included), the temperature reader and the file systems'
    // alert reader.
    ASSERT_EQ(w->ctx.session.group.size(), 3u);
    // Every task under way: samples arrive, with their per-core figures.
    ASSERT_TRUE(waitUntil([&] { return held(w->ctx, monitor::Series::RAM) >= 1; }));
    w.reset();  // the tasks wake from their waits and are joined, or this hangs
}

TEST(Session, APageBoundCollectorRunsOnlyWhileItsPageIsShown) {
    BuiltWindow w;
    // The collector's lambda holds its own share of the counter, so the counter lives as long as
    // either of them needs it.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    addCollector(w.ctx, {common::every(std::chrono::milliseconds(5), [ticks] { ++*ticks; }),
                         {},
                         w.find<QWidget>("cpuTab")});
    auto* tabs = w.find<QTabWidget>("tabs");
    // The collector just added is the last one, and its position also finds its group in
    // pageGroups.
    const std::size_t index = w.ctx.session.collectors.size() - 1;
    // A stopped collector has no thread left to tick; a started one ticks sooner or later.
    const auto runs = [&] {
        const auto& groups = w.ctx.session.pageGroups;
        // A collector that is not running may have no entry, a null group or an empty one. All
        // three give false at once, without waiting for a timeout.
        if (index >= groups.size() || !groups[index] || groups[index]->size() == 0) {
            return false;
        }
        // Compares with the count of this moment, because ticks from an earlier run stay in the
        // counter.
        const int before = *ticks;
        return waitUntil([&] { return *ticks > before; });
    };
    onStart(w.ctx);
    EXPECT_FALSE(runs());  // the System tab is shown
    tabs->setCurrentWidget(w.find<QWidget>("cpuTab"));
    EXPECT_TRUE(runs());
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(runs());
    tabs->setCurrentWidget(w.find<QWidget>("cpuTab"));
    EXPECT_TRUE(runs());
    onPause(w.ctx);
    EXPECT_FALSE(runs());
    onStart(w.ctx);  // the page is still shown
    EXPECT_TRUE(runs());
    onPause(w.ctx);
}

TEST(Session, AnUnwantedCollectorStartsOnlyWhenAskedAgain) {
    BuiltWindow w;
    auto ticks = std::make_shared<std::atomic<int>>(0);
    bool wanted = false;
    addCollector(w.ctx, {common::every(std::chrono::milliseconds(5), [ticks] { ++*ticks; }),
                         [&wanted] { return wanted; }});
    startNowWanted(w.ctx);  // between sessions: nothing
    EXPECT_EQ(w.ctx.session.group.size(), 0u);
    onStart(w.ctx);
    // The size without the unwanted collector is the baseline, so the test does not depend on how
    // many tasks a session starts by itself.
    const std::size_t withoutIt = w.ctx.session.group.size();
    wanted = true;  // asked at Start and by startNowWanted only
    EXPECT_EQ(w.ctx.session.group.size(), withoutIt);
    startNowWanted(w.ctx);
    EXPECT_EQ(w.ctx.session.group.size(), withoutIt + 1);
    EXPECT_TRUE(waitUntil([&] { return *ticks > 0; }));
    onPause(w.ctx);
    // The collector is still wanted here, yet with the session paused nothing may start.
    startNowWanted(w.ctx);
    EXPECT_EQ(w.ctx.session.group.size(), 0u);
}

}  // namespace
}  // namespace telvix::ui
