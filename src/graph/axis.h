#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace telvix::graph {

// A labelled mark on an axis: its value and where it falls, 0 at the axis' start (the bottom of
// a value axis, the left of a time axis) and 1 at its end.
struct AxisMark {
    double value = 0;
    double at = 0;
    friend bool operator==(const AxisMark&, const AxisMark&) = default;
};

// How a value axis counts: in plain numbers, or in bytes, whose steps are round in the IEC unit
// the top is read in (25 MiB, 512 B) rather than in decimal.
enum class Counting { Decimal, Binary };

// Marks from 0 up to top at whole multiples of a round step, 1, 2, 2.5 or 5 times a power of
// ten (of the IEC unit when binary, and never below one byte), the smallest that leaves at most
// `most` steps. Only 0 for a top of 0 or less, or that is not finite.
std::vector<AxisMark> valueMarks(double top, int most, Counting counting);

// Marks over the last span seconds of a graph whose right edge is now: each value is the seconds
// before the newest point, at whole multiples of a step of 5, 10, 15 or 30 s or 1, 2, 5, 10, 15,
// 30 or 60 min, the smallest that leaves at most `most` steps. Only the mark of now for a span
// of 0 or less.
std::vector<AxisMark> ageMarks(double span, int most);

// The index of the value drawn nearest to the given place across a graph of count values spread
// evenly from edge to edge (0 the left edge, 1 the right); places beyond the edges give the
// values there. Only for count > 0.
std::size_t nearestIndex(std::size_t count, double at);

// The largest value, 0 for none or when none is above 0.
double peakOf(std::span<const double> values);

}  // namespace telvix::graph
