/*
 * Times profile collections three ways: whole, one row of the command table at a time, and with
 * tools that flood their output. The first two run the commands this machine has, while the
 * flooded one puts shell scripts ahead of them on PATH for its duration. Its memory counters come
 * from /proc/self/status, so they cover the whole process and not the collection alone.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// DenseRange includes both ends, hence the minus one: 12 rows give the indexes 0 to 11.
BENCHMARK(BM_CollectRow)
    ->DenseRange(0, static_cast<int>(commandTable().size()) - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The kernel gives the size in kB, so "VmHWM: 20480 kB" yields 20; stod skips the blanks and stops
// at the unit. A key that is not found yields 0.
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":")) {
            return std::stod(line.substr(key.size() + 1)) / 1024;
        }
    }
    return 0;
}

// A collection in which lscpu floods standard output until its deadline and, with the
// argument 1, each of the three dmidecode rows writes 256 MiB to both streams and fails; the
// counters give the peak resident size it reaches.
void BM_CollectFlooded(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "telvix-flood-XXXXXX");
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const auto tool = [&folder](const std::string& name, const std::string& body) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
    };
    // With exec, tr takes the shell's place, so ending the started process ends the writer too.
    tool("lscpu", "exec tr '\\0' x < /dev/zero");
    if (state.range(0) != 0) {
        // Standard error gets its whole share before standard output gets a byte, so a reader that
        // drained only standard output would leave the script blocked on a full pipe.
        tool("dmidecode",
             "tr '\\0' e < /dev/zero | head -c 268435456 >&2\n"
             "tr '\\0' o < /dev/zero | head -c 268435456\nexit 1");
    }
    // Copied into a string because setenv may invalidate what getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder + ":" + path).c_str(), 1);

    // Resets the peak to the current resident size, so that earlier benchmarks do not count in it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusMiB("VmHWM");
    std::size_t size = 0;
    for (auto _ : state) {
        size = Collect({}).String().size();
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = statusMiB("VmHWM");
    state.counters["report_MiB"] = static_cast<double>(size) / (1 << 20);

    ::setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CollectFlooded)
    ->ArgName("dmidecode")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::profile
