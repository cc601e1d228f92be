#include "ui/session.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <mutex>

#include "built_window.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::waitUntil;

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

bool sampleArrived(WindowContext& ctx) {
    std::lock_guard lock(ctx.telemetry.targetsMu);
    return !ctx.telemetry.lastStats.TS.isZero();
}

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
    EXPECT_EQ(w.ctx.session.tasks.size(), 2u);

    w.find<QPushButton>("pauseBtn")->click();
    expectState(w, {"PAUSED", {153, 0, 0, 255}, true, false, true});
    EXPECT_FALSE(w.ctx.session.running);
    EXPECT_TRUE(w.ctx.session.tasks.empty());
    onPause(w.ctx);
    expectState(w, {"PAUSED", {153, 0, 0, 255}, true, false, true});
}

TEST(Session, SamplesReachTheTargetsAndHistories) {
    BuiltWindow w;
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return sampleArrived(w.ctx); }, 3000));
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(w.ctx.telemetry.targetsMu);
            return w.ctx.telemetry.cpuHist.Values().size() >= 2;
        },
        3000));
    onPause(w.ctx);

    const Telemetry& t = w.ctx.telemetry;
    const monitor::Stats last = t.lastStats;
    EXPECT_EQ(t.targetCPU, last.CPU);
    EXPECT_EQ(t.targetRAM, last.RAM);
    EXPECT_EQ(t.targetUpBps, last.NetUpBps);
    EXPECT_EQ(t.targetDownBps, last.NetDownBps);
    EXPECT_GT(last.RAM, 0);
    const struct {
        const graph::RingBuffer& history;
        double newest;
    } histories[] = {{t.cpuHist, last.CPU},
                     {t.ramHist, last.RAM},
                     {t.netUpHist, last.NetUpBps},
                     {t.netDownHist, last.NetDownBps}};
    const auto count = t.cpuHist.Values().size();
    for (const auto& h : histories) {
        const auto values = h.history.Values();
        ASSERT_EQ(values.size(), count);
        EXPECT_EQ(values.back(), h.newest);
    }
}

TEST(Session, StartAfterPauseContinuesTheHistories) {
    BuiltWindow w;
    const auto held = [&] {
        std::lock_guard lock(w.ctx.telemetry.targetsMu);
        return w.ctx.telemetry.ramHist.Values().size();
    };
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return held() >= 1; }, 3000));
    onPause(w.ctx);
    const auto afterFirst = held();
    onStart(w.ctx);
    ASSERT_TRUE(waitUntil([&] { return held() > afterFirst; }, 3000));
    onPause(w.ctx);
}

TEST(Session, QuitWhileRunningEndsTheSessionTasks) {
    BuiltWindow w;
    onStart(w.ctx);
    QElapsedTimer timer;
    timer.start();
    w.find<QPushButton>("quitBtn")->click();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(w.ctx.session.tasks.empty());
    EXPECT_TRUE(w.ctx.session.cancel->stop_requested());
}

TEST(Session, DestroyingTheWindowWhileRunningReturnsPromptly) {
    auto w = std::make_unique<BuiltWindow>();
    w->ctx.ui.perCoreToggle->setChecked(true);
    onStart(w->ctx);
    ASSERT_EQ(w->ctx.session.tasks.size(), 3u);
    waitUntil([] { return false; }, 700);  // let every task get going
    QElapsedTimer timer;
    timer.start();
    w.reset();
    EXPECT_LT(timer.elapsed(), 2000);
}

}  // namespace
}  // namespace telvix::ui
