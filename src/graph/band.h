#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "graph/sparkline.h"

namespace telvix::graph {

// One point of a series over time: when (seconds on the time axis) and the lowest, average
// and highest value of its span.
struct BandSample {
    double t = 0;
    double min = 0;
    double avg = 0;
    double max = 0;

    friend bool operator==(const BandSample&, const BandSample&) = default;
};

// A min–max band with its average line, in pieces: neighbours further apart than the gap the
// caller allows (the program was not running, say) are not joined.
struct BandPlot {
    float width = 0, height = 0;
    // Closed outlines: the maxima left to right, then the minima right to left.
    std::vector<std::vector<Point>> bands;
    std::vector<std::vector<Point>> lines;  // the averages, left to right
};

// Samples in time order; time tFrom is the left edge and tTo the right one, value 0 the bottom
// and valueMax the top (values beyond are clamped). A piece of one sample is drawn as a short
// mark one pixel wide.
BandPlot DrawBand(std::span<const BandSample> samples, double tFrom, double tTo, double valueMax,
                  float width, float height, double maxGap);

// The smallest 1, 2 or 5 times a power of ten that is at least value (1 for zero or less).
double niceCeiling(double value);

// Index of the sample nearest in time to t; none for no samples.
std::optional<std::size_t> nearestSample(std::span<const BandSample> samples, double t);

}  // namespace telvix::graph
