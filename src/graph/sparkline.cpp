/*
 * Turns one or two lists of values into coloured line segments that fill a given width and height.
 * The Into functions do the work in a Drawing owned by the caller, whose storage is reused from
 * call to call; the other two wrap them and return a new Drawing. All of them need at least two
 * values per series, and the Into functions leave the Drawing untouched when they return false.
 */
#include "graph/sparkline.h"

#include <algorithm>

namespace telvix::graph {
namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

double normalize(double v, double m) {
    // A maximum of 0 or less would divide by zero or flip the sign, so such a series lies flat on
    // the bottom.
    return m <= 0 ? 0 : clamp01(v / m);
}

void appendSeries(std::vector<Segment>& segments, std::span<const double> values, float step,
                  float height, double maxValue, Color color) {
    const auto y = [&](double v) {
        // Pixel y grows downwards: with height 20 and maximum 100, a value of 25 is drawn at y =
        // 15.
        return height - static_cast<float>(normalize(v, maxValue)) * height;
    };
    // Each segment joins a value to the one before it, so n values make n - 1 segments.
    for (std::size_t i = 1; i < values.size(); ++i) {
        const Point from{static_cast<float>(i - 1) * step, y(values[i - 1])};
        const Point to{static_cast<float>(i) * step, y(values[i])};
        segments.push_back({from, to, color, 2});
    }
}

void reset(Drawing& out, float width, float height, std::size_t segments) {
    out.width = width;
    out.height = height;
    // clear keeps the capacity, so drawing again at the same size needs no new allocation.
    out.segments.clear();
    out.segments.reserve(segments);
}

}  // namespace

double OwnScale(std::span<const double> values) {
    // Starting at 1 keeps the scale above zero and stops tiny values from filling the height: 0.2
    // and 0.4 give a scale of 1.
    double largest = 1;
    for (const double v : values) {
        largest = std::max(largest, v);
    }
    return largest;
}

bool DrawSparklineInto(Drawing& out, std::span<const double> data, float width, float height,
                       double maxValue) {
    const std::size_t n = data.size();
    // Also protects the step below, which divides by n - 1.
    if (n < 2) {
        return false;
    }
    // A maximum of 0 or less selects a fixed scale up to 100, not one taken from the data as in
    // the dual version.
    if (maxValue <= 0) {
        maxValue = 100;
    }
    const float step = width / static_cast<float>(n - 1);
    reset(out, width, height, n - 1);
    appendSeries(out.segments, data, step, height, maxValue, kSeriesAColor);
    return true;
}

bool DrawDualSparklineInto(Drawing& out, std::span<const double> seriesA,
                           std::span<const double> seriesB, float width, float height,
                           double maxValueA, double maxValueB) {
    // Both series share one step, so the longer is cut to its first n values: lengths 5 and 3 draw
    // three values each, width / 2 apart.
    const std::size_t n = std::min(seriesA.size(), seriesB.size());
    if (n < 2) {
        return false;
    }
    const auto a = seriesA.first(n);
    const auto b = seriesB.first(n);
    // Each series gets its own scale, taken after the cut so that values not drawn do not flatten
    // the line. Equal heights in the two lines therefore need not mean equal values.
    if (maxValueA <= 0) {
        maxValueA = OwnScale(a);
    }
    if (maxValueB <= 0) {
        maxValueB = OwnScale(b);
    }
    const float step = width / static_cast<float>(n - 1);
    reset(out, width, height, 2 * (n - 1));
    // Series A goes into the list first, so B is painted over it when segments are drawn in order.
    appendSeries(out.segments, a, step, height, maxValueA, kSeriesAColor);
    appendSeries(out.segments, b, step, height, maxValueB, kSeriesBColor);
    return true;
}

std::optional<Drawing> DrawSparkline(std::span<const double> data, float width, float height,
                                     double maxValue) {
    Drawing drawing;
    if (!DrawSparklineInto(drawing, data, width, height, maxValue)) {
        return std::nullopt;
    }
    return drawing;
}

std::optional<Drawing> DrawDualSparkline(std::span<const double> seriesA,
                                         std::span<const double> seriesB, float width, float height,
                                         double maxValueA, double maxValueB) {
    Drawing drawing;
    if (!DrawDualSparklineInto(drawing, seriesA, seriesB, width, height, maxValueA, maxValueB)) {
        return std::nullopt;
    }
    return drawing;
}

}  // namespace telvix::graph
