/*
 * Times the drawing of sparklines at 380 by 120, once for a single series and once for a pair.
 * Each drawing is measured in two forms: one hands back a fresh result on every iteration, the
 * other draws into a Drawing that outlives the loop. The input is built before timing starts, so
 * only the drawing call is measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graph/sparkline.h"

namespace telvix::graph {
namespace {

// A full two-minute history.
std::vector<double> history(double scale) {
    std::vector<double> values(240);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Stays between 0 and scale: with scale 100 the first value is 50, and 240 steps of 0.1
        // radian make nearly four waves.
        values[i] = scale * (0.5 + 0.5 * std::sin(static_cast<double>(i) * 0.1));
    }
    return values;
}

void BM_DrawSparkline(benchmark::State& state) {
    const auto data = history(100);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawSparkline(data, 380, 120, 100));
    }
}
BENCHMARK(BM_DrawSparkline);

void BM_DrawSparklineInto(benchmark::State& state) {
    const auto data = history(100);
    // Declared outside the loop so that each iteration after the first meets a Drawing that has
    // already been used.
    Drawing drawing;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawSparklineInto(drawing, data, 380, 120, 100));
        // Makes the compiler treat the contents of drawing as observed, so the writes of one
        // iteration cannot be dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawSparklineInto);

void BM_DrawDualSparkline(benchmark::State& state) {
    const auto up = history(2e6);
    const auto down = history(9e6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawDualSparkline(up, down, 380, 120, 0, 0));
    }
}
BENCHMARK(BM_DrawDualSparkline);

void BM_DrawDualSparklineInto(benchmark::State& state) {
    const auto up = history(2e6);
    const auto down = history(9e6);
    Drawing drawing;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawDualSparklineInto(drawing, up, down, 380, 120, 0, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawDualSparklineInto);

}  // namespace
}  // namespace telvix::graph
