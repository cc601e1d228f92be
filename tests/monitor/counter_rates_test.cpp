/*
 * Checks that rates made from rising counters drop to zero, instead of spiking, when a counter
 * steps back.
 */
#include "monitor/counter_rates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

TEST(CounterRates, ACounterNearTheTopNeverWrapsIntoASpike) {
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    CounterRates<1> rates;
    const auto t0 = std::chrono::steady_clock::now();
    rates.update({{"x", {top - 100}}}, t0);
    EXPECT_EQ(rates.update({{"x", {top}}}, t0 + 1s)[0][0], 100);
    // Past the top the kernel's counter starts again near zero: a step back, not 2^64 bytes.
    EXPECT_EQ(rates.update({{"x", {50}}}, t0 + 2s)[0][0], 0);
    // The rise from 50 to 150 is not reported: one more update passes at zero after the step back,
    // and the rate resumes with 250 - 150 = 100.
    EXPECT_EQ(rates.update({{"x", {150}}}, t0 + 3s)[0][0], 0);
    EXPECT_EQ(rates.update({{"x", {250}}}, t0 + 4s)[0][0], 100);
}

TEST(CounterRates, OneCounterSteppingBackRestartsTheWholeSet) {
    CounterRates<2> rates;
    const auto t0 = std::chrono::steady_clock::now();
    rates.update({{"x", {100, 100}}}, t0);
    // The first counter rose by 4900, but the second fell from 100 to 99, so neither gets a rate.
    const auto after = rates.update({{"x", {5000, 99}}}, t0 + 1s);
    EXPECT_EQ(after[0][0], 0);
    EXPECT_EQ(after[0][1], 0);
}

}  // namespace
}  // namespace telvix::monitor
