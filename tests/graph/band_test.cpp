/*
 * Tests how samples with a minimum, a middle value and a maximum become a filled band with a line
 * through it, along with the rounding of the scale's top and the search for a sample by time.
 * Pixel y grows downwards, so the largest values have the smallest y.
 */
#include "graph/band.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvix::graph {
namespace {

TEST(Band, PiecesBreakAtGapsAndOutlineMaximaThenMinima) {
    // Time 0..100 over 200 px, values 0..10 over 50 px; a gap between t = 20 and t = 80.
    const std::vector<BandSample> samples{
        {0, 1, 2, 3}, {10, 2, 5, 10}, {20, 0, 1, 12}, {80, 4, 5, 6}, {100, 5, 5, 5}};
    // The 60 between t = 20 and t = 80 exceeds the last argument, 30, so two pieces result. A
    // maximum of 3 lies at 50 - 3 / 10 * 50 = 35, and 12 is held at the top edge, 0.
    const BandPlot plot = DrawBand(samples, 0, 100, 10, 200, 50, 30);
    ASSERT_EQ(plot.bands.size(), 2u);
    ASSERT_EQ(plot.lines.size(), 2u);
    EXPECT_EQ(plot.bands[0],
              (std::vector<Point>{{0, 35}, {20, 0}, {40, 0}, {40, 50}, {20, 40}, {0, 45}}));
    EXPECT_EQ(plot.lines[0], (std::vector<Point>{{0, 40}, {20, 25}, {40, 45}}));
    EXPECT_EQ(plot.lines[1], (std::vector<Point>{{160, 25}, {200, 25}}));
}

TEST(Band, ALoneSampleIsAMarkOnePixelWide) {
    const std::vector<BandSample> samples{{50, 2, 4, 6}};
    const BandPlot plot = DrawBand(samples, 0, 100, 10, 100, 10, 5);
    ASSERT_EQ(plot.bands.size(), 1u);
    // One sample has no width of its own, so the outline runs from x = 50 to 51.
    EXPECT_EQ(plot.bands[0], (std::vector<Point>{{50, 4}, {51, 4}, {51, 8}, {50, 8}}));
    EXPECT_EQ(plot.lines[0], (std::vector<Point>{{50, 6}, {51, 6}}));
}

// In turn: no samples, a time range of length 0, and a scale whose top is 0.
TEST(Band, NothingToDrawForNoSamplesOrAnEmptyRange) {
    const std::vector<BandSample> one{{1, 1, 1, 1}};
    EXPECT_TRUE(DrawBand({}, 0, 10, 1, 10, 10, 1).bands.empty());
    EXPECT_TRUE(DrawBand(one, 5, 5, 1, 10, 10, 1).bands.empty());
    EXPECT_TRUE(DrawBand(one, 0, 10, 0, 10, 10, 1).lines.empty());
}

// Ceilings are 1, 2 or 5 times a power of ten. Exact ones stay (100), 101 goes up to 200, and zero
// or less gives 1.
TEST(Band, NiceCeilings) {
    const std::vector<std::pair<double, double>> cases{
        {0, 1}, {-3, 1}, {0.3, 0.5}, {1, 1},     {1.01, 2},
        {3, 5}, {7, 10}, {100, 100}, {101, 200}, {1.5e6, 2e6}};
    for (const auto& [value, ceiling] : cases) {
        EXPECT_DOUBLE_EQ(niceCeiling(value), ceiling) << value;
    }
}

// The halfway points are 5 and 20, so 4 and 6 fall on different samples and 21 goes to the last.
// Times beyond either end take the end sample.
TEST(Band, NearestSampleByTime) {
    const std::vector<BandSample> samples{{0, 0, 0, 0}, {10, 0, 0, 0}, {30, 0, 0, 0}};
    EXPECT_EQ(nearestSample({}, 3), std::nullopt);
    EXPECT_EQ(nearestSample(samples, -5), 0u);
    EXPECT_EQ(nearestSample(samples, 4), 0u);
    EXPECT_EQ(nearestSample(samples, 6), 1u);
    EXPECT_EQ(nearestSample(samples, 21), 2u);
    EXPECT_EQ(nearestSample(samples, 99), 2u);
}

}  // namespace
}  // namespace telvix::graph
