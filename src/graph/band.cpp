/*
 * Turns samples over time into pixel outlines and lines, and offers helpers to choose a round axis
 * top and to find the sample at a given time. DrawBand cuts the samples into pieces at the gaps
 * and gives each piece one band and one line, at the same index in the plot. Both DrawBand and
 * nearestSample rely on samples sorted by time.
 */
#include "graph/band.h"

#include <algorithm>
#include <cmath>

namespace telvix::graph {

BandPlot DrawBand(std::span<const BandSample> samples, double tFrom, double tTo, double valueMax,
                  float width, float height, double maxGap) {
    BandPlot plot{width, height, {}, {}};
    if (samples.empty() || tTo <= tFrom || valueMax <= 0) {
        return plot;
    }
    const double xScale = width / (tTo - tFrom);
    const auto x = [&](double t) { return static_cast<float>((t - tFrom) * xScale); };
    const auto y = [&](double v) {
        // Pixel y grows downwards, so the value is subtracted from the height: 0 lands at the
        // bottom edge.
        return static_cast<float>(height - std::clamp(v / valueMax, 0.0, 1.0) * height);
    };
    std::size_t begin = 0;
    // Runs one step past the last sample so that the final piece is closed here too; the bounds
    // test comes first and keeps samples[i] in range. With maxGap 3, times 0, 1, 2, 10 give the
    // pieces 0 to 2 and 10 alone.
    for (std::size_t i = 1; i <= samples.size(); ++i) {
        if (i < samples.size() && samples[i].t - samples[i - 1].t <= maxGap) {
            continue;
        }
        const auto piece = samples.subspan(begin, i - begin);
        begin = i;
        std::vector<Point> band;
        std::vector<Point> line;
        band.reserve(2 * piece.size() + 2);
        line.reserve(piece.size() + 1);
        for (const BandSample& s : piece) {
            band.push_back({x(s.t), y(s.max)});
            line.push_back({x(s.t), y(s.avg)});
        }
        if (piece.size() == 1) {
            // A lone sample still shows: one pixel to its right.
            const BandSample& s = piece.front();
            band.push_back({x(s.t) + 1, y(s.max)});
            line.push_back({x(s.t) + 1, y(s.avg)});
        }
        // Testing before decrementing lets the unsigned k reach 0 without wrapping.
        for (std::size_t k = piece.size(); k-- > 0;) {
            band.push_back({x(piece[k].t) + (piece.size() == 1 ? 1.0f : 0.0f), y(piece[k].min)});
        }
        // The loop above gave a lone sample only its lower right corner; this adds the lower left
        // one and completes the rectangle.
        if (piece.size() == 1) {
            band.push_back({x(piece.front().t), y(piece.front().min)});
        }
        plot.bands.push_back(std::move(band));
        plot.lines.push_back(std::move(line));
    }
    return plot;
}

double niceCeiling(double value) {
    // Written as a negation so that NaN is caught as well.
    if (!(value > 0) || !std::isfinite(value)) {
        return 1;
    }
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance keeps rounding in log10 and pow from pushing an exact value up a step. For
        // 37 the power is 10, and 50 is the first step that reaches it.
        if (step * power >= value * (1 - 1e-12)) {
            return step * power;
        }
    }
    return 10 * power;
}

std::optional<std::size_t> nearestSample(std::span<const BandSample> samples, double t) {
    if (samples.empty()) {
        return std::nullopt;
    }
    const auto after = std::lower_bound(samples.begin(), samples.end(), t,
                                        [](const BandSample& s, double v) { return s.t < v; });
    if (after == samples.begin()) {
        return 0;
    }
    if (after == samples.end()) {
        return samples.size() - 1;
    }
    const auto before = after - 1;
    // A tie goes to the earlier sample: t = 5 between 4 and 6 picks 4.
    const auto pick = (t - before->t <= after->t - t) ? before : after;
    return static_cast<std::size_t>(pick - samples.begin());
}

}  // namespace telvix::graph
