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
