#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "profile/collect.h"
#include "profile/profile.h"

namespace telvix::profile {
namespace {

using namespace std::chrono_literals;

// Runs the real tools of this machine: the figures say where a collection spends its time.
void BM_Collect(benchmark::State& state) {
    const Options options{.UseSudo = false, .Security = state.range(0) != 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Collect(options));
    }
}
BENCHMARK(BM_Collect)
    ->ArgName("security")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_CollectRow(benchmark::State& state) {
    const Command& command = commandTable().at(static_cast<size_t>(state.range(0)));
    Runner runner;
    runner.Timeout = 3s;
    std::string label = std::string(command.title) + ": " + command.program;
    for (const auto& arg : command.args) {
        label += " " + arg;
    }
    state.SetLabel(label);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runCommand(runner, command));
    }
}
BENCHMARK(BM_CollectRow)
    ->DenseRange(0, static_cast<int>(commandTable().size()) - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::profile
