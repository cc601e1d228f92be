/*
 * Runs the scheduler engine with small jobs and checks the events and status it produces. A job
 * runs on the engine's own task while the test thread reads events through EventLog or polls
 * Status, so what both touch is atomic, locked or handed over in a fixed order. Tests about exact
 * times use a manual clock that leaps to the next tick; the rest use short real periods. Many
 * tests call Stop before they drain the log, because only then can no further event arrive.
 */
#include "scheduler/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/manual_tick_clock.h"

namespace telvix::scheduler {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Result = std::optional<common::Error>;
using Kind = std::pair<EventType, std::string>;
using common::testing::ManualTickClock;

// A wait on a condition that fails only when the run is stuck: a loaded machine under a
// sanitizer is slow, not a minute slow.
constexpr auto kPatience = 1min;

// Type and note together identify an event; a finished job and the start of a run are both status
// events and differ only in the note.
const Kind kStarted{kEventStatus, "Started"};
const Kind kTick{kEventTick, "Generating Snapshot"};
const Kind kJobDone{kEventStatus, "[Pause Interval]"};
const Kind kStopped{kEventStop, "Stopped"};
const Kind kCompleted{kEventStop, "Completed"};

// The condition is tried before the first sleep and may have effects of its own: EventLog takes
// events from the queue inside it.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A limit of zero means none, so such a run goes on until Stop.
Config interval(std::chrono::nanoseconds every, std::chrono::nanoseconds stopAfter = {},
                bool runOnStart = false) {
    Config cfg;
    cfg.Mode = kModeInterval;
    cfg.Interval.Every = every;
    cfg.Interval.StopAfter = stopAfter;
    cfg.Interval.RunOnStart = runOnStart;
    return cfg;
}

Config cron() {
    Config cfg;
    cfg.Mode = kModeCron;
    return cfg;
}

// The job keeps a reference to the counter, so the counter must outlive the engine. The tests
// declare it first for that reason.
Job counting(std::atomic<int>& calls) {
    return [&calls](std::stop_token) -> Result {
        ++calls;
        return std::nullopt;
    };
}

Kind kindOf(const Event& event) {
    return {event.Type, event.Note};
}

// The engine's events as their one consumer sees them, in order.
class EventLog {
public:
    // Refers to the engine's own queue, so a log must not be used after its engine is gone.
    explicit EventLog(Engine& engine) : m_queue(engine.Events()) {}

    // Takes events until one of the given type has arrived.
    bool waitFor(const EventType& type) {
        // Stops at the first match and leaves later events queued. Events taken by earlier calls
        // are not looked at again, so three calls for a tick wait for three different ticks.
        return eventually([&] {
            while (auto event = m_queue.tryPop()) {
                m_events.push_back(std::move(*event));
                if (m_events.back().Type == type) {
                    return true;
                }
            }
            return false;
        });
    }

    // Takes what is waiting; that is everything once Stop has returned, as no task is left.
    const std::vector<Event>& drain() {
        while (auto event = m_queue.tryPop()) {
            m_events.push_back(std::move(*event));
        }
        // The whole log since it was created, not just what this call took, so the indexes of
        // earlier events stay valid.
        return m_events;
    }

    const std::vector<Event>& events() const { return m_events; }

    std::vector<Kind> kinds() const {
        std::vector<Kind> kinds;
        for (const Event& event : m_events) {
            kinds.push_back(kindOf(event));
        }
        return kinds;
    }

private:
    common::BoundedQueue<Event>& m_queue;
    std::vector<Event> m_events;
};

struct LimitCase {
    const char* name;
    std::chrono::milliseconds every;
    std::chrono::milliseconds stopAfter;
    bool runOnStart;
    std::chrono::milliseconds firstJob;  // how long the first job takes
    // Ticks whose job ran; the job at the start and the tick that ends the run are not among them.
    int ticksRun;
    // Measured on the manual clock from the first event to the last.
    std::chrono::milliseconds endsAt;
};

// GoogleTest finds this function by its argument's type and uses it to name the case in failure
// messages.
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class StopAfterLimit : public testing::TestWithParam<LimitCase> {};

// On a clock that leaps to each tick, the run ends exactly at the first tick past the limit.
INSTANTIATE_TEST_SUITE_P(
    Engine, StopAfterLimit,
    testing::Values(
        LimitCase{"TicksInsideTheLimitRun", 100ms, 250ms, false, 0ms, 2, 300ms},
        LimitCase{"RunOnStartAddsAJob", 100ms, 250ms, true, 0ms, 2, 300ms},
        LimitCase{"LimitCountsFromTheEndOfTheFirstJob", 100ms, 250ms, true, 150ms, 2, 450ms},
        LimitCase{"LimitShorterThanThePeriod", 100ms, 40ms, false, 0ms, 0, 100ms},
        LimitCase{"LimitShorterThanThePeriodAfterTheFirstJob", 100ms, 40ms, true, 0ms, 0, 100ms}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// With a period of 100 ms and a limit of 250 ms, the ticks at 100 and 200 ms run and the one at
// 300 ms ends the run. When a first job takes 150 ms, both the period and the limit count from its
// end: the ticks at 250 and 350 ms run, the limit falls at 400 ms, and the tick at 450 ms ends the
// run.
TEST_P(StopAfterLimit, EndsTheRunAtTheFirstTickPastIt) {
    const LimitCase& c = GetParam();
    std::atomic<int> calls{0};
    ManualTickClock clock(ManualTickClock::Waits::Leap);
    Engine engine(
        [&](std::stop_token) -> Result {
            if (calls++ == 0) {
                // Moves the clock from inside the job, so the job seems to last that long without
                // any real waiting.
                clock.advance(c.firstJob);
            }
            return std::nullopt;
        },
        clock);
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(c.every, c.stopAfter, c.runOnStart)), std::nullopt);
    ASSERT_TRUE(log.waitFor(kEventStop));
    // The run has already ended itself; this waits for its task, so that drain sees the last
    // event.
    engine.Stop();
    log.drain();
    EXPECT_EQ(log.events().back().When.time - log.events().front().When.time, c.endsAt);

    std::vector<Kind> expected{kStarted};
    if (c.runOnStart) {
        expected.push_back(kJobDone);
    }
    for (int i = 0; i < c.ticksRun; ++i) {
        expected.push_back(kTick);
        expected.push_back(kJobDone);
    }
    // The tick past the limit gives no tick event of its own, just the completion.
    expected.push_back(kCompleted);
    EXPECT_EQ(log.kinds(), expected);

    std::int64_t jobsDone = 0;
    for (const Event& event : log.events()) {
        if (kindOf(event) == kTick) {
            // The next run is one period after the tick's own time, not after the end of its job.
            EXPECT_EQ(event.Status.NextRun.time, event.When.time + c.every);
            // A tick is reported before its job runs and so shows the count of the jobs before it,
            // while the event for a finished job already includes that job.
            EXPECT_EQ(event.Status.Count, jobsDone);
        } else if (kindOf(event) == kJobDone) {
            EXPECT_EQ(event.Status.Count, ++jobsDone);
            EXPECT_FALSE(event.Status.LastRun.isZero());
        }
    }
    EXPECT_FALSE(log.events().back().Status.Running);

    const Status status = engine.Status();
    EXPECT_FALSE(status.Running);
    EXPECT_FALSE(status.StoppedAt.isZero());
    EXPECT_EQ(status.Count, jobsDone);
    EXPECT_EQ(calls, jobsDone);
    // A tick sets the next run, so it stays zero when no tick was served, even if a job ran at the
    // start.
    EXPECT_EQ(status.NextRun.isZero(), c.ticksRun == 0);
    EXPECT_EQ(status.LastRun.isZero(), jobsDone == 0);
}

// A valid Start during a run reports success but is ignored. The configuration is still checked
// first, so a bad one returns its error even though it would not have been used.
TEST(Engine, StartDuringARunChangesNothing) {
    std::atomic<int> calls{0};
    Engine engine(counting(calls));
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(40ms)), std::nullopt);
    EXPECT_EQ(engine.Start(interval(1min, 0s, true)), std::nullopt);
    EXPECT_EQ(engine.Start(cron()), std::nullopt);
    const Result refused = engine.Start(interval(0s));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "interval: Every must be > 0");
    // Under the second configuration the first tick would take a minute.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(log.waitFor(kEventTick));
    }
    EXPECT_TRUE(engine.Status().Running);
    EXPECT_EQ(engine.Status().Mode, kModeInterval);
    engine.Stop();

    log.drain();
    const std::vector<Kind> kinds = log.kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], kStarted);
    EXPECT_EQ(kinds[1], kTick);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kStopped), 1);
    // Rules out a second "Started" as well as the end that a cron run would have reported.
    EXPECT_TRUE(std::all_of(kinds.begin() + 1, kinds.end(), [](const Kind& kind) {
        return kind == kTick || kind == kJobDone || kind == kStopped;
    }));
}

// Stop before any Start returns without an event and leaves the status untouched.
TEST(Engine, StopWhenIdleMakesNoEvent) {
    std::atomic<int> calls{0};
    Engine engine(counting(calls));
    engine.Stop();
    EXPECT_EQ(engine.Events().size(), 0u);
    const Status status = engine.Status();
    EXPECT_FALSE(status.Running);
    EXPECT_TRUE(status.Mode.empty());
    EXPECT_TRUE(status.StartedAt.isZero());
    EXPECT_EQ(status.Count, 0);
}

TEST(Engine, CronAndRollingRunsEndAtOnce) {
    using Shown = std::pair<Kind, bool>;  // and whether the status copy shows a run
    struct Case {
        Mode mode;
        std::vector<Shown> events;
    };
    const std::vector<Case> cases = {
        {kModeCron, {{kStarted, true}, {{kEventStop, "cron mode"}, false}}},
        {kModeRolling,
         {{kStarted, true},
          {{kEventError, "rolling mode not wired yet"}, true},
          {{kEventStop, "rolling mode not wired"}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::atomic<int> calls{0};
        Engine engine(counting(calls));
        EventLog log(engine);
        // Starts from a valid interval section with a job due at once. If the engine followed it
        // in spite of the mode, calls would not stay at zero.
        Config cfg = interval(1ms, 0s, true);
        cfg.Mode = c.mode;
        // In rolling mode these values are checked before the run starts, so they must be valid
        // for Start to succeed.
        cfg.Rolling.SampleEvery = 1s;
        cfg.Rolling.Window = 1min;
        cfg.Rolling.EmitEvery = 10s;
        cfg.Rolling.RunOnStart = true;
        ASSERT_EQ(engine.Start(cfg), std::nullopt);
        ASSERT_TRUE(log.waitFor(kEventStop));
        // The run is already over, so this must not add a second stop event; the exact comparison
        // below would show one.
        engine.Stop();

        std::vector<Shown> shown;
        for (const Event& event : log.drain()) {
            shown.emplace_back(kindOf(event), event.Status.Running);
        }
        EXPECT_EQ(shown, c.events);
        const Status status = engine.Status();
        EXPECT_FALSE(status.Running);
        EXPECT_EQ(status.Mode, c.mode);
        EXPECT_FALSE(status.StoppedAt.isZero());
        EXPECT_EQ(status.Count, 0);
        EXPECT_EQ(calls, 0);
    }
}

// A failed job counts as a run and sets the time of the last run, but its event is an error in
// place of the usual end of a job. The next success clears LastError.
TEST(Engine, AFailedJobIsReportedAndTheRunGoesOn) {
    std::atomic<int> calls{0};
    Engine engine([&](std::stop_token) -> Result {
        if (calls++ == 0) {
            return common::Error{"disk full"};
        }
        return std::nullopt;
    });
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(30ms)), std::nullopt);
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 2; }));
    EXPECT_EQ(engine.Status().LastError, "");
    engine.Stop();

    const std::vector<Event>& events = log.drain();
    ASSERT_GE(events.size(), 5u);
    const std::vector<Kind> kinds = log.kinds();
    EXPECT_EQ(std::vector<Kind>(kinds.begin(), kinds.begin() + 5),
              (std::vector<Kind>{kStarted, kTick, {kEventError, "disk full"}, kTick, kJobDone}));
    // The event carries a copy of the status from the moment of the failure, so it still shows the
    // error after the engine has cleared it.
    const Status& failed = events[2].Status;
    EXPECT_TRUE(failed.Running);
    EXPECT_EQ(failed.Count, 1);
    EXPECT_EQ(failed.LastError, "disk full");
    EXPECT_FALSE(failed.LastRun.isZero());
    EXPECT_EQ(events[4].Status.Count, 2);
    EXPECT_EQ(events[4].Status.LastError, "");
}

TEST(Engine, AJobsNotesStandBetweenItsTickAndItsEnd) {
    // The job needs the engine that is constructed from it, so it goes through a pointer that is
    // set before Start, when no job can be running yet.
    Engine* self = nullptr;
    std::atomic<int> calls{0};
    Engine engine([&](std::stop_token) -> Result {
        self->Note("note " + std::to_string(++calls));
        return std::nullopt;
    });
    self = &engine;
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(30ms)), std::nullopt);
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 2; }));
    engine.Stop();

    log.drain();
    const std::vector<Kind> kinds = log.kinds();
    ASSERT_GE(kinds.size(), 7u);
    EXPECT_EQ(std::vector<Kind>(kinds.begin(), kinds.begin() + 7),
              (std::vector<Kind>{kStarted,
                                 kTick,
                                 {kEventStatus, "note 1"},
                                 kJobDone,
                                 kTick,
                                 {kEventStatus, "note 2"},
                                 kJobDone}));
}

TEST(Engine, ASlowJobLeavesAtMostOnePendingTick) {
    constexpr auto every = 60ms;
    ManualTickClock clock(ManualTickClock::Waits::Leap);
    const auto begin = clock.now();
    // The job adds to starts on the engine's task while this thread reads it, so both take the
    // lock.
    std::mutex mutex;
    std::vector<std::chrono::nanoseconds> starts;  // since the start of the run
    Engine engine(
        [&](std::stop_token) -> Result {
            std::lock_guard lock(mutex);
            starts.push_back(clock.now() - begin);
            if (starts.size() == 1) {
                // From 60 to 460 ms; the ticks missed are those at 120, 180, 240, 300, 360 and 420
                // ms.
                clock.advance(400ms);  // six more ticks fall due meanwhile
            }
            return std::nullopt;
        },
        clock);
    ASSERT_EQ(engine.Start(interval(every)), std::nullopt);
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 4; }));
    engine.Stop();

    std::lock_guard lock(mutex);
    ASSERT_GE(starts.size(), 4u);
    // The slow job ends at 460 ms. The missed ticks collapse into one served at once; the
    // next one keeps the rhythm.
    EXPECT_EQ(std::vector(starts.begin(), starts.begin() + 4),
              (std::vector<std::chrono::nanoseconds>{60ms, 460ms, 480ms, 540ms}));
}

TEST(Engine, ALateTickKeepsItsOwnTimeAndTheNextRunOnTheRhythm) {
    constexpr auto every = 100ms;
    std::atomic<int> calls{0};
    ManualTickClock clock(ManualTickClock::Waits::Leap);
    Engine engine(
        [&](std::stop_token) -> Result {
            if (calls++ == 0) {
                clock.advance(250ms);  // the ticks at 200 and 300 ms fall due meanwhile
            }
            return std::nullopt;
        },
        clock);
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(every)), std::nullopt);
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 3; }));
    engine.Stop();

    std::vector<Event> ticks;
    std::vector<Event> jobsDone;
    for (const Event& event : log.drain()) {
        if (kindOf(event) == kTick) {
            ticks.push_back(event);
        } else if (kindOf(event) == kJobDone) {
            jobsDone.push_back(event);
        }
    }
    ASSERT_GE(ticks.size(), 3u);
    ASSERT_GE(jobsDone.size(), 1u);
    // The slow job lasts from 100 to 350 ms. The tick at 200 ms is skipped and the one at 300 ms
    // is served late, still with its own time, 200 ms after the first. It names 400 ms as the next
    // run, which is still ahead when the job ends at 350 ms.
    const Event& late = ticks[1];
    const common::Timestamp slowJobEnd = jobsDone[0].When;
    // The late tick fell due while the slow job ran, on the rhythm of the first tick, and the
    // run it names next is still to come when it is served.
    EXPECT_LT(late.When.time, slowJobEnd.time);
    EXPECT_EQ(late.When.time - ticks[0].When.time, 2 * every);
    EXPECT_EQ(late.Status.NextRun.time, late.When.time + every);
    EXPECT_GT(late.Status.NextRun.time, slowJobEnd.time);
    EXPECT_EQ(ticks[2].When.time, late.Status.NextRun.time);
}

TEST(Engine, WithoutAConsumerTheFirstEventsWaitAndLaterOnesAreDropped) {
    std::atomic<int> calls{0};
    Engine engine(counting(calls));
    ASSERT_EQ(engine.Start(interval(1ms, 0s, true)), std::nullopt);
    // Two events per job: well past the queue's capacity.
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 40; }));
    engine.Stop();

    const Status status = engine.Status();
    EXPECT_FALSE(status.Running);
    EXPECT_FALSE(status.StoppedAt.isZero());
    EXPECT_GE(status.Count, 40);
    // Created after the run, so nothing took an event while the queue filled up.
    EventLog log(engine);
    const std::vector<Event>& kept = log.drain();
    // A full queue turns away new events and keeps the oldest, so the start of the run is still
    // there. The engine does not wait for room either, as the jobs went on well past this point.
    ASSERT_EQ(kept.size(), Engine::kEventCapacity);
    EXPECT_EQ(kindOf(kept[0]), kStarted);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        // After "Started", the job at the start makes index 1 the end of a job, and from there
        // ticks and ends alternate. The count is (i + 1) / 2: index 1 shows 1, the tick at index 2
        // still shows 1, and index 3 shows 2.
        EXPECT_EQ(kindOf(kept[i]), i % 2 == 1 ? kJobDone : kTick);
        EXPECT_EQ(kept[i].Status.Count, static_cast<std::int64_t>((i + 1) / 2));
    }

    // Once drained, the same queue takes the events of a new run.
    ASSERT_EQ(engine.Start(cron()), std::nullopt);
    ASSERT_TRUE(log.waitFor(kEventStop));
    EXPECT_EQ(kindOf(log.events().back()), (Kind{kEventStop, "cron mode"}));
}

TEST(Engine, ANewStartResetsWhatTheLastRunLeft) {
    Engine engine([](std::stop_token) -> Result { return common::Error{"boom"}; });
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(20ms, 0s, true)), std::nullopt);
    // The second job comes from a tick, which is what gives the ended run a next run to leave
    // behind.
    ASSERT_TRUE(eventually([&] { return engine.Status().Count >= 2; }));
    engine.Stop();
    const Status ended = engine.Status();
    EXPECT_FALSE(ended.Running);
    EXPECT_EQ(ended.Mode, kModeInterval);
    EXPECT_FALSE(ended.StartedAt.isZero());
    EXPECT_FALSE(ended.StoppedAt.isZero());
    EXPECT_FALSE(ended.NextRun.isZero());
    EXPECT_FALSE(ended.LastRun.isZero());
    EXPECT_GE(ended.Count, 2);
    EXPECT_EQ(ended.LastError, "boom");
    // The log carries on across runs, so this size is the index of the second run's first event.
    const std::size_t firstRun = log.drain().size();

    // A period of a minute with no job at the start, so no tick or job can alter the fresh status
    // before it is read. That also leaves the second run with exactly two events, its start and
    // its stop.
    ASSERT_EQ(engine.Start(interval(1min)), std::nullopt);
    const Status fresh = engine.Status();
    EXPECT_TRUE(fresh.Running);
    EXPECT_NE(fresh.StartedAt, ended.StartedAt);
    EXPECT_TRUE(fresh.StoppedAt.isZero());
    EXPECT_TRUE(fresh.NextRun.isZero());
    EXPECT_TRUE(fresh.LastRun.isZero());
    EXPECT_EQ(fresh.Count, 0);
    EXPECT_EQ(fresh.LastError, "");
    engine.Stop();

    const std::vector<Event>& events = log.drain();
    ASSERT_EQ(events.size(), firstRun + 2);
    EXPECT_EQ(kindOf(events[firstRun]), kStarted);
    EXPECT_EQ(events[firstRun].Status.Count, 0);
    EXPECT_EQ(events[firstRun].Status.LastError, "");
    EXPECT_EQ(kindOf(events[firstRun + 1]), kStopped);
}

TEST(Engine, AJobThatAStopCutsShortIsRecordedAfterTheStop) {
    Engine* self = nullptr;
    Status seenByJob;
    // Makes sure that Stop meets a job already under way. It also hands over seenByJob, which is
    // written before the count-down and read after the wait.
    std::latch entered(1);
    Engine engine([&](std::stop_token ctx) -> Result {
        // Asking for the status from inside a job must return; an engine that held its lock while
        // the job runs would block here.
        seenByJob = self->Status();
        entered.count_down();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies wake and the predicate stays false, so the wait ends on a stop request
        // or, if none comes, when the patience runs out.
        wake.wait_for(lock, ctx, kPatience, [] { return false; });
        if (ctx.stop_requested()) {
            return common::Error{"interrupted"};
        }
        return std::nullopt;
    });
    self = &engine;
    EventLog log(engine);
    ASSERT_EQ(engine.Start(interval(1min, 0s, true)), std::nullopt);
    entered.wait();
    EXPECT_TRUE(seenByJob.Running);
    EXPECT_EQ(seenByJob.Count, 0);
    engine.Stop();  // cancels the job's context, then waits for the job

    const Status status = engine.Status();
    EXPECT_FALSE(status.Running);
    EXPECT_EQ(status.Count, 1);
    EXPECT_EQ(status.LastError, "interrupted");
    EXPECT_FALSE(status.LastRun.isZero());
    using Shown = std::pair<Kind, std::int64_t>;  // and the count its status copy shows
    std::vector<Shown> shown;
    for (const Event& event : log.drain()) {
        shown.emplace_back(kindOf(event), event.Status.Count);
    }
    // The stop is reported first, with the count still at 0. The job then returns its error, which
    // is recorded as run 1 although the run is over.
    EXPECT_EQ(shown, (std::vector<Shown>{
                         {kStarted, 0}, {kStopped, 0}, {{kEventError, "interrupted"}, 1}}));
    EXPECT_FALSE(log.events().back().Status.Running);
}

TEST(Engine, DestructionStopsTheRunAndJoinsItsTask) {
    std::atomic<int> calls{0};
    {
        Engine engine(counting(calls));
        ASSERT_EQ(engine.Start(interval(5ms)), std::nullopt);
        ASSERT_TRUE(eventually([&] { return calls >= 2; }));
    }
    // Read after the destructor has returned. The sleep covers six periods of 5 ms, so a task
    // still running would very likely raise the count.
    const int atDestruction = calls;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls, atDestruction);

    // A task that ended its own run is still waiting to be joined.
    Engine ended(counting(calls));
    EventLog log(ended);
    ASSERT_EQ(ended.Start(cron()), std::nullopt);
    // No Stop follows: the destructor alone has to join the task of a run that is already over.
    ASSERT_TRUE(log.waitFor(kEventStop));
}

}  // namespace
}  // namespace telvix::scheduler
