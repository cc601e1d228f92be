/*
 * Tests the arithmetic behind a graph's axes: round marks for values and ages, the sample nearest
 * a position, and the peak of a series. Positions are fractions of the axis. On the value axis 0
 * is zero and 1 the top; on the age axis 1 is now and 0 the oldest moment.
 */
#include "graph/axis.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace telvix::graph {
namespace {

// Strips the positions, so a whole list of marks can be compared with plain numbers.
std::vector<double> valuesOf(const std::vector<AxisMark>& marks) {
    std::vector<double> values;
    for (const AxisMark& mark : marks) {
        values.push_back(mark.value);
    }
    return values;
}

constexpr double kKiB = 1024;
constexpr double kMiB = 1024 * kKiB;

// Four steps are asked for, but round ones win. For a top of 7 a quarter would be 1.75; the step
// expected is 2, and the marks end at 6 because 8 would pass the top.
TEST(ValueMarks, RoundStepsUpToTheTop) {
    const struct {
        double top;
        Counting counting;
        std::vector<double> values;
    } cases[] = {
        {100, Counting::Decimal, {0, 25, 50, 75, 100}},
        {100, Counting::Binary, {0, 25, 50, 75, 100}},
        // A peak of 98.1 MiB/s reads in MiB: steps of 25 MiB, the last below the peak.
        {98.1 * kMiB, Counting::Binary, {0, 25 * kMiB, 50 * kMiB, 75 * kMiB}},
        {2 * kKiB, Counting::Binary, {0, 0.5 * kKiB, 1 * kKiB, 1.5 * kKiB, 2 * kKiB}},
        {1000, Counting::Binary, {0, 250, 500, 750, 1000}},
        {1, Counting::Decimal, {0, 0.25, 0.5, 0.75, 1}},
        // No fraction of a byte: an idle link's scale of 1 B/s has no marks between.
        {1, Counting::Binary, {0, 1}},
        {3, Counting::Binary, {0, 1, 2, 3}},
        {7, Counting::Decimal, {0, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        const auto marks = valueMarks(c.top, 4, c.counting);
        EXPECT_EQ(valuesOf(marks), c.values) << c.top;
        for (const AxisMark& mark : marks) {
            EXPECT_DOUBLE_EQ(mark.at, mark.value / c.top) << c.top;
        }
    }
}

// Zero, negative, infinite and NaN tops must still give one mark, value 0 at position 0, with no
// division by the top showing through.
TEST(ValueMarks, OnlyZeroForNoScale) {
    for (const double top : {0.0, -5.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(valueMarks(top, 4, Counting::Binary), (std::vector<AxisMark>{{0, 0}})) << top;
    }
}

// A mark of age v sits at 1 - v / span: 900 of 3000 seconds is at 0.7. With a span of 119.5 the
// mark for 120 falls away, while a span of exactly 120 keeps it at 0.
TEST(AgeMarks, RoundStepsBackFromNow) {
    const struct {
        double span;
        std::vector<AxisMark> marks;
    } cases[] = {
        // Two minutes of samples, 240 of them half a second apart.
        {119.5, {{0, 1}, {30, 1 - 30 / 119.5}, {60, 1 - 60 / 119.5}, {90, 1 - 90 / 119.5}}},
        {120, {{0, 1}, {30, 0.75}, {60, 0.5}, {90, 0.25}, {120, 0}}},
        {12, {{0, 1}, {5, 1 - 5.0 / 12}, {10, 1 - 10.0 / 12}}},
        {0.5, {{0, 1}}},
        {0, {{0, 1}}},
        {3000, {{0, 1}, {900, 0.7}, {1800, 0.4}, {2700, 0.1}}},
    };
    for (const auto& c : cases) {
        const auto marks = ageMarks(c.span, 4);
        // Stops the test on a differing count, since the loop indexes both lists.
        ASSERT_EQ(marks.size(), c.marks.size()) << c.span;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].value, c.marks[i].value) << c.span;
            EXPECT_DOUBLE_EQ(marks[i].at, c.marks[i].at) << c.span;
        }
    }
}

// The position scales by count - 1: 0.12 of 5 values is 0.48 and rounds to 0, 0.13 is 0.52 and
// rounds to 1. Positions outside 0..1 give the first or last index.
TEST(NearestIndex, RoundsToTheNearestValueAndStaysWithinTheSeries) {
    const struct {
        std::size_t count;
        double at;
        std::size_t index;
    } cases[] = {
        {240, 0, 0},  {240, 1, 239}, {240, 0.5, 120}, {240, 0.499, 119}, {5, 0.12, 0},
        {5, 0.13, 1}, {5, -1, 0},    {5, 2, 4},       {1, 0.7, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestIndex(c.count, c.at), c.index) << c.count << " at " << c.at;
    }
}

// The peak starts from 0, so an empty or wholly negative series gives 0.
TEST(PeakOf, LargestValueOrZero) {
    EXPECT_EQ(peakOf(std::vector<double>{}), 0);
    EXPECT_EQ(peakOf(std::vector<double>{-3, -1}), 0);
    EXPECT_EQ(peakOf(std::vector<double>{2, 98.1 * kMiB, 5}), 98.1 * kMiB);
}

}  // namespace
}  // namespace telvix::graph
