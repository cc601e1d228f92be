/*
 * Measures how long ProcessReader takes to read all processes, against a bare loop that only opens
 * and reads the same kind of files. Both run on a generated folder tree, which is repeatable, and
 * on the real /proc, which can be filled up with sleeping child processes. The benchmarks are
 * thin: each picks a root, and sometimes a set of extras or files, and passes it to refresh or
 * bareRead. Those two report the same counters, so their results can be compared directly.
 */
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "proc_tree.h"
#include "process/process_reader.h"

namespace telvix::process {
namespace {

// A fake /proc of count processes, made once per size and kept for the whole run.
const std::filesystem::path& fixtureOf(int count) {
    // Held by pointer so that a tree keeps its address when the vector grows for another size. The
    // library may call a benchmark function several times while it settles the iteration count,
    // and the cache keeps those calls from building the tree again.
    static std::vector<std::pair<int, std::unique_ptr<ProcTree>>> trees;
    for (const auto& [size, tree] : trees) {
        if (size == count) {
            return tree->path();
        }
    }
    auto tree = std::make_unique<ProcTree>();
    tree->addMany(count);
    // The local pointer is empty after the move, so the path is taken through the pair that
    // emplace_back returns.
    return trees.emplace_back(count, std::move(tree)).second->path();
}

std::vector<std::string> pidFolders(const std::filesystem::path& root) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const auto name = entry.path().filename().string();
        // Process folders are named by digits alone: "1234" is kept, while "self" and "meminfo"
        // are passed over.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            folders.push_back(entry.path().string());
        }
    }
    return folders;
}

// One refresh in the steady state: the reader has seen every process before, as it has from
// the second refresh of the tab on.
void refresh(benchmark::State& state, const std::filesystem::path& root, ReadExtras extras = {}) {
    ProcessReader reader(root);
    reader.setExtras(extras);
    // This untimed read is what brings the reader into the steady state; without it the first
    // iteration would include the costlier first refresh.
    auto count = reader.read().size();
    for (auto _ : state) {
        // Taken anew each time because processes come and go in the real /proc; the counters use
        // the last value.
        count = reader.read().size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["processes"] = static_cast<double>(count);
    // The flags multiply the count by the iterations, divide by the elapsed time and invert the
    // result, which leaves the time per process: 1000 processes in 5 ms come out as 5
    // microseconds.
    state.counters["per_process"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Only opening and reading the same files, nothing parsed or kept: the floor under a refresh.
void bareRead(benchmark::State& state, const std::filesystem::path& root,
              std::vector<const char*> files) {
    // Listed once before timing, so the cost of walking the root is not part of the floor, and
    // processes started later are not read.
    const auto folders = pidFolders(root);
    char buffer[8192];
    for (auto _ : state) {
        for (const auto& folder : folders) {
            for (const char* file : files) {
                // The folder paths have no trailing slash, which is why the file names passed in
                // must begin with one.
                const int fd = ::open((folder + file).c_str(), O_RDONLY | O_CLOEXEC);
                // A process may have ended since the listing, or its file may not be readable; it
                // is skipped, yet its folder still counts in the totals below.
                if (fd < 0) {
                    continue;
                }
                // Reads to the end of the file or to an error, so a file longer than the buffer
                // takes several calls.
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                ::close(fd);
            }
        }
    }
    state.counters["processes"] = static_cast<double>(folders.size());
    state.counters["per_process"] = benchmark::Counter(
        static_cast<double>(folders.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RefreshRealProc(benchmark::State& state) {
    refresh(state, "/proc");
}
BENCHMARK(BM_RefreshRealProc)->Unit(benchmark::kMillisecond);

// Sleeping children that make the real /proc hold about total processes while they live.
class Sleepers {
public:
    explicit Sleepers(std::size_t total) {
        // Only the shortfall is forked: with 300 processes present and a total of 1000, 700
        // children are started, and none if the total is already reached.
        const auto present = pidFolders("/proc").size();
        for (auto i = present; i < total; ++i) {
            const pid_t pid = ::fork();
            // The child must not return from here, or it would go on to run the benchmarks itself.
            // It leaves through _exit, which skips the exit handlers and buffers inherited from
            // the parent.
            if (pid == 0) {
                ::pause();
                ::_exit(0);
            }
            // A failed fork yields -1, which must stay out of the list: kill with -1 signals every
            // process the caller may signal.
            if (pid > 0) {
                m_pids.push_back(pid);
            }
        }
    }
    // All children are killed before the first wait, so they can end side by side. The wait is
    // needed too, because an unreaped child stays in /proc as a zombie and would be counted by the
    // next benchmark.
    ~Sleepers() {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : m_pids) {
            ::waitpid(pid, nullptr, 0);
        }
    }
    // A copy would signal and reap the same PIDs a second time, when they might already belong to
    // other processes.
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

private:
    std::vector<pid_t> m_pids;
};

void BM_RefreshRealProcOf1000(benchmark::State& state) {
    // Must be a named object: a temporary would be destroyed at the end of its statement, and the
    // children would be gone before the refresh.
    const Sleepers sleepers(1000);
    refresh(state, "/proc");
}
BENCHMARK(BM_RefreshRealProcOf1000)->Unit(benchmark::kMillisecond);

void BM_BareReadRealProcOf1000(benchmark::State& state) {
    const Sleepers sleepers(1000);
    bareRead(state, "/proc", {"/stat", "/status", "/cmdline"});
}
BENCHMARK(BM_BareReadRealProcOf1000)->Unit(benchmark::kMillisecond);

void BM_RefreshFixture(benchmark::State& state) {
    refresh(state, fixtureOf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RefreshFixture)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Every column shown, as the Processes tab reads them: statm each refresh, io of the processes
// that ran, cgroup as rarely as status.
constexpr ReadExtras kEveryColumn{
    .sharedMemory = true, .diskIo = true, .controlGroup = true, .diskIoOfRunningOnly = true};

void BM_RefreshFixtureEveryColumn(benchmark::State& state) {
    refresh(state, fixtureOf(static_cast<int>(state.range(0))), kEveryColumn);
}
BENCHMARK(BM_RefreshFixtureEveryColumn)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RefreshFixtureDiskColumns(benchmark::State& state) {
    // Unlike kEveryColumn, this leaves diskIoOfRunningOnly at its default.
    refresh(state, fixtureOf(static_cast<int>(state.range(0))), {.diskIo = true});
}
BENCHMARK(BM_RefreshFixtureDiskColumns)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RefreshRealProcOf1000EveryColumn(benchmark::State& state) {
    const Sleepers sleepers(1000);
    refresh(state, "/proc", kEveryColumn);
}
BENCHMARK(BM_RefreshRealProcOf1000EveryColumn)->Unit(benchmark::kMillisecond);

void BM_RefreshRealProcOf5000(benchmark::State& state) {
    const Sleepers sleepers(5000);
    refresh(state, "/proc");
}
BENCHMARK(BM_RefreshRealProcOf5000)->Unit(benchmark::kMillisecond);

void BM_RefreshRealProcOf5000EveryColumn(benchmark::State& state) {
    const Sleepers sleepers(5000);
    refresh(state, "/proc", kEveryColumn);
}
BENCHMARK(BM_RefreshRealProcOf5000EveryColumn)->Unit(benchmark::kMillisecond);

// The first refresh reads every process's status and command line too.
void BM_FirstRefreshFixture(benchmark::State& state) {
    const auto& root = fixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built inside the loop so that no iteration profits from what an earlier one learned;
        // constructing and destroying the reader is therefore timed as well.
        ProcessReader reader(root);
        benchmark::DoNotOptimize(reader.read().size());
    }
}
BENCHMARK(BM_FirstRefreshFixture)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BareReadRealProc(benchmark::State& state) {
    bareRead(state, "/proc", {"/stat", "/status", "/cmdline"});
}
BENCHMARK(BM_BareReadRealProc)->Unit(benchmark::kMillisecond);

void BM_BareReadRealProcStatOnly(benchmark::State& state) {
    // Set against the three-file run above, this shows what opening and reading status and cmdline
    // adds.
    bareRead(state, "/proc", {"/stat"});
}
BENCHMARK(BM_BareReadRealProcStatOnly)->Unit(benchmark::kMillisecond);

void BM_BareReadFixture(benchmark::State& state) {
    bareRead(state, fixtureOf(static_cast<int>(state.range(0))), {"/stat", "/status", "/cmdline"});
}
BENCHMARK(BM_BareReadFixture)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BareReadFixtureStatOnly(benchmark::State& state) {
    bareRead(state, fixtureOf(static_cast<int>(state.range(0))), {"/stat"});
}
BENCHMARK(BM_BareReadFixtureStatOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::process
