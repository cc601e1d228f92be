#include <benchmark/benchmark.h>

#include "monitor/proc_reader.h"
#include "monitor/sampler.h"

namespace telvix::monitor {
namespace {

// One sampler cycle on the real /proc and /sys: every kernel file read and parsed once, the
// sample with its per-device tables built.
void BM_SampleCycle(benchmark::State& state) {
    Sampler sampler;
    sampler.baseline(Sampler::Clock::now());
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampler.sample(Sampler::Clock::now(), common::Timestamp::now()));
    }
}
BENCHMARK(BM_SampleCycle);

// One read of /proc/stat for the whole machine and every CPU.
void BM_CpuPercents(benchmark::State& state) {
    auto& reader = systemReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.cpuPercents());
    }
}
BENCHMARK(BM_CpuPercents);

void BM_MemoryUsedPercent(benchmark::State& state) {
    auto& reader = systemReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.memoryUsedPercent());
    }
}
BENCHMARK(BM_MemoryUsedPercent);

void BM_NetTotals(benchmark::State& state) {
    auto& reader = systemReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.netTotals());
    }
}
BENCHMARK(BM_NetTotals);

}  // namespace
}  // namespace telvix::monitor
