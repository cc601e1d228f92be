#include "common/ticker.h"

#include <gtest/gtest.h>

#include <thread>

namespace telvix::common {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Ticker, FirstTickComesOnePeriodAfterCreation) {
    const auto before = Clock::now();
    Ticker ticker(50ms);
    const auto after = Clock::now();
    const auto due = ticker.wait({});
    ASSERT_TRUE(due);
    EXPECT_GE(*due, before + 50ms);
    EXPECT_LE(*due, after + 50ms);
    EXPECT_GE(Clock::now(), *due);
    EXPECT_LT(Clock::now() - before, 500ms);
}

TEST(Ticker, ALateWaitGetsTheLatestMissedTickAndTheRhythmGoesOn) {
    const auto before = Clock::now();
    Ticker ticker(40ms);
    const auto after = Clock::now();
    std::this_thread::sleep_for(150ms);  // ticks at 40, 80 and 120 fall due meanwhile
    const auto first = ticker.wait({});  // served at once, as the tick at 120
    const auto served = Clock::now();
    ASSERT_TRUE(first);
    EXPECT_LT(served - before, 150ms + 100ms);
    const auto missed = (served - after) / 40ms;
    EXPECT_GE(missed, 3);
    EXPECT_GE(*first, before + missed * 40ms);
    EXPECT_LE(*first, after + missed * 40ms);
    const auto second = ticker.wait({});  // the next one on the rhythm
    ASSERT_TRUE(second);
    EXPECT_EQ(*second - *first, 40ms);
    EXPECT_GE(Clock::now(), *second);
}

TEST(Ticker, WaitReturnsFalseOnStop) {
    Ticker ticker(10s);
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(ticker.wait(stop.get_token()));
    EXPECT_LT(Clock::now() - start, 2s);
    stopper.join();
    EXPECT_FALSE(ticker.wait(stop.get_token()));
}

TEST(Ticker, AHugePeriodNeverTicksAndStillStops) {
    Ticker ticker(std::chrono::nanoseconds::max());
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_FALSE(ticker.wait(stop.get_token()));
    stopper.join();
}

}  // namespace
}  // namespace telvix::common
