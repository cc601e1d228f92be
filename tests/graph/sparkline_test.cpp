/*
 * Tests the line segments computed for graphs of one or two series. Values are spread evenly from
 * the left edge to the width, and a value v on a scale m has y = height - v / m * height, clamped
 * to the area. The functions that return a drawing are checked against those that fill one
 * supplied by the caller. Coordinates are floats and mostly compared exactly, so a change in the
 * order of arithmetic can fail these tests.
 */
#include "graph/sparkline.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvix::graph {
namespace {

// The segment expected for the first series, or for a single one; b() is its counterpart for the
// second.
Segment a(Point from, Point to) {
    return {from, to, kSeriesAColor, 2};
}
Segment b(Point from, Point to) {
    return {from, to, kSeriesBColor, 2};
}

TEST(Sparkline, TooFewValuesGiveNoDrawingAndLeaveAReusedOneAlone) {
    // Braces list elements here: one{5} holds the single value 5, not five zeros.
    const std::vector<double> none, one{5}, two{1, 2}, five{1, 2, 3, 4, 5};
    EXPECT_FALSE(DrawSparkline(none, 100, 50, 100));
    EXPECT_FALSE(DrawSparkline(one, 100, 50, 100));
    EXPECT_FALSE(DrawDualSparkline(five, one, 100, 50, 0, 0));
    EXPECT_FALSE(DrawDualSparkline(none, five, 100, 50, 0, 0));

    Drawing kept;
    ASSERT_TRUE(DrawDualSparklineInto(kept, two, two, 100, 50, 0, 0));
    const auto before = kept.segments;
    // The refused calls ask for 30 by 20, so a size written before the length check would show up
    // below.
    EXPECT_FALSE(DrawSparklineInto(kept, one, 30, 20, 100));
    EXPECT_FALSE(DrawDualSparklineInto(kept, one, five, 30, 20, 0, 0));
    EXPECT_EQ(kept.segments, before);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(kept.height, 50);
}

TEST(Sparkline, TwoValuesDrawOneSegmentFromTheLeftEdgeToTheRight) {
    const auto drawing = DrawSparkline(std::vector<double>{25, 75}, 200, 40, 100);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->width, 200);
    EXPECT_EQ(drawing->height, 40);
    // On a scale of 100 and a height of 40, 25 gives 40 - 10 = 30 and 75 gives 40 - 30 = 10.
    EXPECT_EQ(drawing->segments, std::vector<Segment>{a({0, 30}, {200, 10})});
}

TEST(Sparkline, StepsAndHeightsAreWorkedInSinglePrecision) {
    // A third of the width as a float, and y = 7 - float(2/3) * 7 rather than the double
    // result narrowed afterwards (2.33333325).
    const auto drawing = DrawSparkline(std::vector<double>{0, 2, 3, 1.5}, 100, 7, 3);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->segments,
              (std::vector<Segment>{a({0, 7}, {33.3333321f, 2.33333302f}),
                                    a({33.3333321f, 2.33333302f}, {66.6666641f, 0}),
                                    a({66.6666641f, 0}, {100, 3.5f})}));
}

TEST(Sparkline, ValuesOutsideTheScaleStayInsideTheArea) {
    struct Case {
        const char* name;
        std::vector<double> data;
        double maxValue;
        std::vector<float> ys;
    };
    // The data {50, 10} tells a default scale of 100 from the data's own peak: 50 must land at 20,
    // where a scale of 50 would put it at 0.
    const Case cases[] = {
        {"above the maximum at the top, below zero at the bottom",
         {150, -20, 100},
         100,
         {0, 40, 0}},
        {"a maximum of 0 means 100, not the data's peak", {50, 10}, 0, {20, 36}},
        {"a negative maximum means 100 as well", {50, 200}, -5, {20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawing = DrawSparkline(c.data, 10, 40, c.maxValue);
        ASSERT_TRUE(drawing);
        // A line through n values has n - 1 segments. Asserted because the loop reads ys[i + 1].
        ASSERT_EQ(drawing->segments.size() + 1, c.ys.size());
        for (std::size_t i = 0; i < drawing->segments.size(); ++i) {
            // Inner values are checked as the end of one segment and the start of the next, so the
            // line cannot break between them.
            EXPECT_EQ(drawing->segments[i].from.y, c.ys[i]);
            EXPECT_EQ(drawing->segments[i].to.y, c.ys[i + 1]);
        }
    }
}

TEST(DualSparkline, DrawsSeriesAThenSeriesBEachOnItsOwnScale) {
    const std::vector<double> seriesA{0, 900, 450};
    const std::vector<double> seriesB{30, 0, 15};
    // Maxima of 0 ask for each series' own peak, 900 and 30. So 450 and 15 both lie halfway, at y
    // = 30, and the segments of the first series come before those of the second.
    const auto drawing = DrawDualSparkline(seriesA, seriesB, 100, 60, 0, 0);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->width, 100);
    EXPECT_EQ(drawing->height, 60);
    EXPECT_EQ(drawing->segments,
              (std::vector<Segment>{a({0, 60}, {50, 0}), a({50, 0}, {100, 30}), b({0, 0}, {50, 60}),
                                    b({50, 60}, {100, 30})}));
}

TEST(DualSparkline, ScalesAndLengths) {
    struct Case {
        const char* name;
        std::vector<double> seriesA, seriesB;
        double maxValueA, maxValueB;
        std::vector<float> ysA, ysB;
    };
    // In the case of unequal lengths the peak of the first series is 40, from its first three
    // values, so 10 lies at 40 - 10 = 30. Had 1000 counted, the line would hug the bottom edge.
    const Case cases[] = {
        {"all zeros scale to 1 and lie on the bottom edge",
         {0, 0, 0},
         {0, 0, 0},
         0,
         0,
         {40, 40, 40},
         {40, 40, 40}},
        {"peaks below 1 are scaled to 1", {0.5, 0}, {-3, 0.25}, 0, 0, {20, 40}, {40, 30}},
        {"only the first values of the longer series count, its peak included",
         {10, 20, 40, 1000, 1000},
         {5, 10, 20},
         0,
         0,
         {30, 20, 0},
         {30, 20, 0}},
        {"given maxima are kept", {10, 20}, {10, 20}, 40, 80, {30, 20}, {35, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawing =
            DrawDualSparkline(c.seriesA, c.seriesB, 10, 40, c.maxValueA, c.maxValueB);
        ASSERT_TRUE(drawing);
        const std::size_t n = c.ysA.size() - 1;
        // Both series give n segments whatever their lengths, so those of the second start at
        // index n.
        ASSERT_EQ(drawing->segments.size(), 2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& segA = drawing->segments[i];
            const auto& segB = drawing->segments[n + i];
            EXPECT_EQ(segA.color, kSeriesAColor);
            EXPECT_EQ(segB.color, kSeriesBColor);
            EXPECT_EQ(segA.from.y, c.ysA[i]);
            EXPECT_EQ(segA.to.y, c.ysA[i + 1]);
            EXPECT_EQ(segB.from.y, c.ysB[i]);
            EXPECT_EQ(segB.to.y, c.ysB[i + 1]);
        }
        // The shorter length sets the spacing too: the last shared value reaches the full width of
        // 10.
        EXPECT_EQ(drawing->segments.back().to.x, 10);
    }
}

TEST(Sparkline, IntoVariantsReuseTheDrawingsStorageAndMatchTheAllocatingOnes) {
    std::vector<double> seriesA(240), seriesB(240);
    for (std::size_t i = 0; i < 240; ++i) {
        // Reaches 36 * 3 = 108, so the drawing on a scale of 100 below includes clamped values.
        seriesA[i] = static_cast<double>(i % 37) * 3;
        seriesB[i] = static_cast<double>(i % 11) * 1000;
    }
    Drawing reused;
    // The larger drawing comes first: two series of 240 values need 478 segments, and the 239 of a
    // single series then fit in the same storage. The other way round the vector might have to
    // grow and the address could change.
    ASSERT_TRUE(DrawDualSparklineInto(reused, seriesA, seriesB, 300, 80, 0, 0));
    const auto* storage = reused.segments.data();

    ASSERT_TRUE(DrawSparklineInto(reused, seriesA, 200, 50, 100));
    EXPECT_EQ(reused.segments.data(), storage);
    EXPECT_EQ(reused.width, 200);
    EXPECT_EQ(reused.height, 50);
    EXPECT_EQ(reused.segments, DrawSparkline(seriesA, 200, 50, 100)->segments);

    // Back to 478 segments, which must fit in the capacity kept while the drawing was smaller.
    ASSERT_TRUE(DrawDualSparklineInto(reused, seriesA, seriesB, 300, 80, 0, 0));
    EXPECT_EQ(reused.segments.data(), storage);
    EXPECT_EQ(reused.segments, DrawDualSparkline(seriesA, seriesB, 300, 80, 0, 0)->segments);
}

}  // namespace
}  // namespace telvix::graph
