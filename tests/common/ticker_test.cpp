#include "common/ticker.h"

#include <gtest/gtest.h>

#include <thread>

namespace telvix::common {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Ticker, FirstTickComesOnePeriodAfterCreation) {
    const auto start = Clock::now();
    Ticker ticker(50ms);
    ASSERT_TRUE(ticker.wait({}));
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 50ms);
    EXPECT_LT(elapsed, 500ms);
}

TEST(Ticker, KeepsAtMostOnePendingTickAndTheRhythm) {
    Ticker ticker(40ms);
    const auto start = Clock::now();
    std::this_thread::sleep_for(150ms);  // ticks at 40, 80 and 120 fall due meanwhile
    ASSERT_TRUE(ticker.wait({}));        // one of them is pending
    EXPECT_LT(Clock::now() - start, 155ms + 100ms);
    ASSERT_TRUE(ticker.wait({}));  // the next falls on the rhythm, at 160
    const auto second = Clock::now() - start;
    EXPECT_GE(second, 160ms);
    EXPECT_LT(second, 160ms + 100ms);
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
