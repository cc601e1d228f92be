#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "history/reader.h"
#include "history/top_sampler.h"
#include "history/writer.h"
#include "proc_tree.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

// A fake /proc of count processes, io files included, made once per size.
const fs::path& fixtureOf(int count) {
    static std::vector<std::pair<int, std::unique_ptr<process::ProcTree>>> trees;
    for (const auto& [size, tree] : trees) {
        if (size == count) {
            return tree->path();
        }
    }
    auto tree = std::make_unique<process::ProcTree>();
    tree->addMany(count);
    for (int i = 0; i < count; ++i) {
        tree->write(1000 + i, "io",
                    "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: " + std::to_string(i) +
                        "\nwrite_bytes: 4096\ncancelled_write_bytes: 0\n");
    }
    return trees.emplace_back(count, std::move(tree)).second->path();
}

double cpuSecondsOfThread() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One collection in the steady state, a reading every 10 s of pretended time: the processes
// read, folded in, and every sixth a minute closed. cpu_share is the CPU time of the thread per
// 10 s of wall time: what recording costs at the collector's period.
void collect(benchmark::State& state, const fs::path& root) {
    TopSampler sampler(root);
    system_clock::time_point at = sys_days{year{2026} / 3 / 5} + hours(7);
    sampler.collect({at, seconds(0)});
    const double cpuBefore = cpuSecondsOfThread();
    for (auto _ : state) {
        at += seconds(10);
        benchmark::DoNotOptimize(sampler.collect({at, seconds(0)}));
    }
    const double perCollection =
        (cpuSecondsOfThread() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["cpu_share_pct"] = perCollection / 10.0 * 100;
}

void BM_TopCollectFixture(benchmark::State& state) {
    collect(state, fixtureOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TopCollectFixture)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TopCollectRealProc(benchmark::State& state) {
    collect(state, "/proc");
}
BENCHMARK(BM_TopCollectRealProc)->Unit(benchmark::kMillisecond);

// 30 days of minutes as a busy desktop records them: a sample a second for the last day, a
// minute row for every minute, and twelve top processes a minute among 300 that come and go,
// with command lines of 60 to 200 bytes. Reports the history's size after pruning.
void BM_HistorySizeFor30Days(benchmark::State& state) {
    for (auto _ : state) {
        std::string pattern = (fs::temp_directory_path() / "telvix-top-size-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const fs::path file = fs::path(pattern) / "history.sqlite";
        const system_clock::time_point start = sys_days{year{2026} / 3 / 1};
        const auto end = start + days(30);
        {
            auto opened = openForWriting(file, system_clock::now());
            auto writer = Writer::start(std::move(opened->db), {start, seconds(0)});
            const auto lastDay = end - days(1);
            std::vector<SampleRow> samples;
            std::vector<TopMinute> tops;
            std::uint64_t n = 0;
            for (auto minute = start; minute < end; minute += minutes(1)) {
                const auto step = minute < lastDay ? minutes(1) : seconds(1);
                for (system_clock::time_point t = minute; t < minute + minutes(1); t += step) {
                    SampleRow row{.TS = {t, seconds(0)}, .values = {}};
                    for (auto& v : row.values) {
                        v = static_cast<double>(++n % 1000) / 7.0;
                    }
                    samples.push_back(row);
                }
                TopMinute top{.start = {minute, seconds(0)}, .processes = {}};
                for (int i = 0; i < 12; ++i) {
                    const auto which =
                        static_cast<pid_t>((n + static_cast<std::uint64_t>(i) * 37) % 300);
                    top.processes.push_back(
                        {.key = {1000 + which, 50000 + static_cast<std::uint64_t>(which)},
                         .name = "proc-" + std::to_string(which),
                         .user = which % 4 == 0 ? "root" : "ada",
                         .commandLine =
                             "/usr/lib/program-" + std::to_string(which) + " --option " +
                             std::string(static_cast<std::size_t>(40 + which % 140), 'x'),
                         .cpuSeconds = static_cast<double>(n % 6000) / 100.0,
                         .peakResidentBytes = 4096 * (n % 100000),
                         .ioBytes = 512 * (n % 1000000)});
                }
                tops.push_back(std::move(top));
                if (samples.size() >= 3600) {
                    (void)writer->write(samples, {});
                    (void)writer->write(tops);
                    samples.clear();
                    tops.clear();
                }
            }
            (void)writer->write(samples, {});
            (void)writer->write(tops);
            (void)writer->prune(end, Retention{}, true);
            (void)writer->database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        state.counters["history_MiB"] = static_cast<double>(sizeOnDisk(file)) / (1 << 20);
        fs::remove_all(pattern);
    }
}
BENCHMARK(BM_HistorySizeFor30Days)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace telvix::history
