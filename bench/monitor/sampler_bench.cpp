#include <benchmark/benchmark.h>

#include "monitor/proc_reader.h"
#include "monitor/sampling.h"

namespace telvix::monitor {
namespace {

// One sampler cycle on the real /proc: the kernel files read and parsed, the record built.
void BM_SampleCycle(benchmark::State& state) {
    auto& reader = systemReader();
    NetRates rates;
    DiskSampler disks;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampleOnce(reader, rates, disks));
    }
}
BENCHMARK(BM_SampleCycle);

void BM_CpuPercent(benchmark::State& state) {
    auto& reader = systemReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.cpuPercent());
    }
}
BENCHMARK(BM_CpuPercent);

void BM_PerCpuPercent(benchmark::State& state) {
    auto& reader = systemReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.perCpuPercent());
    }
}
BENCHMARK(BM_PerCpuPercent);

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
