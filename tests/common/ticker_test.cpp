/*
 * Drives a Ticker on a clock moved by hand to pin down when its ticks fall due, and once on the
 * real steady clock. Where a wait has to block, it runs on its own thread: awaitWaiter gives the
 * deadline that wait sleeps towards, advance moves the time there, and the join makes the result
 * readable by the test's thread.
 */
#include "common/ticker.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "manual_tick_clock.h"

namespace telvix::common {
namespace {

using namespace std::chrono_literals;
using testing::ManualTickClock;
using Clock = std::chrono::steady_clock;

TEST(Ticker, FirstTickComesOnePeriodAfterCreation) {
    ManualTickClock clock;
    const auto created = clock.now();
    Ticker ticker(50ms, clock);
    std::optional<Clock::time_point> due;
    std::jthread waiter([&] { due = ticker.wait({}); });
    EXPECT_EQ(clock.awaitWaiter(), created + 50ms);
    clock.advance(50ms);
    waiter.join();
    EXPECT_EQ(due, created + 50ms);
}

TEST(Ticker, ALateWaitGetsTheLatestMissedTickAndTheRhythmGoesOn) {
    ManualTickClock clock;
    const auto created = clock.now();
    Ticker ticker(40ms, clock);
    clock.advance(150ms);                         // ticks at 40, 80 and 120 fall due meanwhile
    // Called on the test's own thread: a wait that blocked here would hang, since nobody is left
    // to advance the clock.
    EXPECT_EQ(ticker.wait({}), created + 120ms);  // served at once
    std::optional<Clock::time_point> next;
    std::jthread waiter([&] { next = ticker.wait({}); });
    EXPECT_EQ(clock.awaitWaiter(), created + 160ms);  // the next one on the rhythm
    // 150 + 10 is exactly 160, so a tick is due at its very instant.
    clock.advance(10ms);
    waiter.join();
    EXPECT_EQ(next, created + 160ms);
}

TEST(Ticker, WaitReturnsNoneOnStop) {
    const struct {
        Clock::duration period;
        const char* what;
    } cases[] = {{10s, "ten seconds"}, {Clock::duration::max(), "a period that never ticks"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManualTickClock clock;
        Ticker ticker(c.period, clock);
        std::stop_source stop;
        // Starts with a value, so that only a wait that really returned none passes the check
        // below.
        std::optional<Clock::time_point> due = Clock::now();
        std::jthread waiter([&] { due = ticker.wait(stop.get_token()); });
        // Stop is asked for only once the wait is blocked, so it has to wake it.
        ASSERT_TRUE(clock.awaitWaiter());
        stop.request_stop();
        waiter.join();
        EXPECT_EQ(due, std::nullopt);
        EXPECT_EQ(ticker.wait(stop.get_token()), std::nullopt);
    }
}

TEST(Ticker, OnTheSteadyClockNoTickComesEarly) {
    const auto before = Clock::now();
    Ticker ticker(2ms);
    for (int i = 1; i <= 3; ++i) {
        const auto due = ticker.wait({});
        ASSERT_TRUE(due);
        // before is taken ahead of the ticker's creation, so the third tick lies at least 6 ms
        // after it. There is no upper bound, as a loaded machine may be late.
        EXPECT_GE(*due, before + i * 2ms);
        EXPECT_GE(Clock::now(), *due);
    }
}

}  // namespace
}  // namespace telvix::common
