/*
 * Measures the two halves of serving metrics separately: rendering finished readings as text, and
 * taking a sample from the kernel's files. Rendering works on the fixed readings of bigMachine,
 * while sampling runs once on stored fixture files, which are the same on every host, and once on
 * the machine at hand.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "big_machine.h"
#include "metrics/exposition.h"
#include "monitor/sampler.h"

namespace telvix::metrics {
namespace {

void BM_ScrapeBigMachine(benchmark::State& state) {
    const Readings readings = bigMachine();
    // The range argument carries the enum value as an integer, so each Arg registered below
    // becomes a run of its own.
    const auto format = static_cast<Format>(state.range(0));
    std::string text;
    for (auto _ : state) {
        // Clearing keeps the string's storage in practice, so later iterations do not pay for
        // growing it, and the size reported after the loop is that of one exposition.
        text.clear();
        appendExposition(text, readings, format);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ScrapeBigMachine)
    ->Arg(static_cast<int>(Format::Text))
    ->Arg(static_cast<int>(Format::OpenMetrics))
    ->Unit(benchmark::kMicrosecond);

// One sample, taken twice a second by telvix serve, from the files of a machine with 64 CPUs,
// 8 disks and 16 interfaces.
void BM_SampleBigMachine(benchmark::State& state) {
    // One sampler serves all iterations, so its construction is not timed and any state it keeps
    // carries over from sample to sample.
    monitor::Sampler sampler(
        {TELVIX_FIXTURES "/metrics/big_machine/proc", TELVIX_FIXTURES "/metrics/big_machine/sys"});
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sampler.sample(monitor::Sampler::Clock::now(), common::Timestamp::now()));
    }
}
BENCHMARK(BM_SampleBigMachine)->Unit(benchmark::kMicrosecond);

void BM_SampleThisMachine(benchmark::State& state) {
    monitor::Sampler sampler;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sampler.sample(monitor::Sampler::Clock::now(), common::Timestamp::now()));
    }
}
BENCHMARK(BM_SampleThisMachine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace telvix::metrics
