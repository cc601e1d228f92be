#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace telvix::graph {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
    float x = 0, y = 0;  // from the drawing's top-left corner; y grows downward
    friend bool operator==(const Point&, const Point&) = default;
};

struct Segment {
    Point from, to;
    Color color;
    float strokeWidth = 2;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Line segments drawn in order, later ones on top, over an area of width by height.
struct Drawing {
    float width = 0, height = 0;
    std::vector<Segment> segments;
};

inline constexpr Color kSeriesAColor{153, 0, 0, 255};
inline constexpr Color kSeriesBColor{0, 255, 198, 200};

// The top of the scale of a series drawn on its own: its largest value, but at least 1, so an
// all-zero series lies on the bottom edge.
double OwnScale(std::span<const double> values);

// None for fewer than 2 values. maxValue <= 0 means 100.
std::optional<Drawing> DrawSparkline(std::span<const double> data, float width, float height,
                                     double maxValue);
// None when the shorter series has fewer than 2 values. A maximum <= 0 means the largest of
// that series' used values, but at least 1.
std::optional<Drawing> DrawDualSparkline(std::span<const double> seriesA,
                                         std::span<const double> seriesB, float width, float height,
                                         double maxValueA, double maxValueB);

// Same geometry into an existing drawing, reusing its storage; false (drawing untouched) for
// too few values.
bool DrawSparklineInto(Drawing& out, std::span<const double> data, float width, float height,
                       double maxValue);
bool DrawDualSparklineInto(Drawing& out, std::span<const double> seriesA,
                           std::span<const double> seriesB, float width, float height,
                           double maxValueA, double maxValueB);

}  // namespace telvix::graph
