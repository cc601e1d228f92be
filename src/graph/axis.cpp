#include "graph/axis.h"

#include <algorithm>
#include <cmath>

namespace telvix::graph {
namespace {

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value (> 0).
double roundStep(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 2.5, 5.0}) {
        if (step * power >= value * (1 - 1e-12)) {
            return step * power;
        }
    }
    return 10 * power;
}

// The IEC unit a byte count of value is read in: 1, 1024, 1024², ...
double binaryUnitOf(double value) {
    double unit = 1;
    while (value >= unit * 1024) {
        unit *= 1024;
    }
    return unit;
}

std::vector<AxisMark> marksEvery(double step, double top) {
    std::vector<AxisMark> marks;
    // A step count rather than repeated sums, so the last mark is not lost to rounding.
    const auto steps = static_cast<long>(std::floor(top / step * (1 + 1e-12)));
    for (long i = 0; i <= steps; ++i) {
        const double value = static_cast<double>(i) * step;
        marks.push_back({value, value / top});
    }
    return marks;
}

}  // namespace

std::vector<AxisMark> valueMarks(double top, int most, Counting counting) {
    if (!(top > 0) || !std::isfinite(top) || most < 1) {
        return {{0, 0}};
    }
    if (counting == Counting::Decimal) {
        return marksEvery(roundStep(top / most), top);
    }
    // Bytes come whole: no step below one.
    const double unit = binaryUnitOf(top);
    return marksEvery(std::max(1.0, roundStep(top / unit / most) * unit), top);
}

std::vector<AxisMark> ageMarks(double span, int most) {
    if (!(span > 0) || !std::isfinite(span) || most < 1) {
        return {{0, 1}};
    }
    constexpr double kSteps[] = {5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    double step = kSteps[std::size(kSteps) - 1];
    for (const double s : kSteps) {
        if (span / s <= most) {
            step = s;
            break;
        }
    }
    std::vector<AxisMark> marks;
    for (const AxisMark& mark : marksEvery(step, span)) {
        marks.push_back({mark.value, 1 - mark.at});
    }
    return marks;
}

std::size_t nearestIndex(std::size_t count, double at) {
    const double last = static_cast<double>(count - 1);
    return static_cast<std::size_t>(std::lround(std::clamp(at, 0.0, 1.0) * last));
}

double peakOf(std::span<const double> values) {
    double peak = 0;
    for (const double v : values) {
        peak = std::max(peak, v);
    }
    return peak;
}

}  // namespace telvix::graph
