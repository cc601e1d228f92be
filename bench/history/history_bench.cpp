#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/history_file.h"
#include "history/reader.h"
#include "history/recorder.h"
#include "history/sample_csv.h"
#include "history/writer.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

// A folder of its own, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "telvix-history-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_dir = pattern;
        }
    }
    ~TempFolder() { fs::remove_all(m_dir); }
    fs::path file() const { return m_dir / "history.sqlite"; }

private:
    fs::path m_dir;
};

const system_clock::time_point kStart = sys_days{year{2026} / 1 / 1};

// Every reading present, none a whole number: the largest rows a machine can produce.
SampleRow busySample(system_clock::time_point t, std::int64_t i) {
    SampleRow row{.TS = {t, hours(1)}, .values = {}};
    for (std::size_t v = 0; v < kValueCount; ++v) {
        row.values[v] =
            37.123456789 + std::sin(static_cast<double>(i) * 0.01 + static_cast<double>(v)) *
                               (v >= 3 && v <= 6 ? 1e6 : 20);
    }
    return row;
}

std::optional<Writer> startWriter(const fs::path& file, FileLock& lock) {
    auto opened = openForWriting(file, system_clock::now());
    if (!opened) {
        return std::nullopt;
    }
    lock = std::move(opened->lock);
    auto writer = Writer::start(std::move(opened->db), common::Timestamp::now());
    if (!writer) {
        return std::nullopt;
    }
    return std::move(*writer);
}

// One second of recording at two samples a second: the transaction the writer thread commits
// once a second, with a prune every sixtieth.
void BM_RecordOneSecond(benchmark::State& state) {
    TempFolder folder;
    FileLock lock;
    auto writer = startWriter(folder.file(), lock);
    if (!writer) {
        state.SkipWithError("cannot open the history");
        return;
    }
    std::int64_t i = 0;
    auto t = kStart;
    for (auto _ : state) {
        const std::vector<SampleRow> second{busySample(t, i), busySample(t + 500ms, i + 1)};
        if (!writer->write(second, {})) {
            state.SkipWithError("write failed");
            return;
        }
        if (i % 120 == 0) {
            if (!writer->prune(t, {}, false)) {
                state.SkipWithError("prune failed");
                return;
            }
        }
        i += 2;
        t += 1s;
    }
}
BENCHMARK(BM_RecordOneSecond)->Unit(benchmark::kMicrosecond);

// The whole recorder as the program runs it: two samples a second for a minute of wall time (one
// prune included) once the file is open; the process's CPU time over that span (writer thread,
// producer wake-ups, checkpoints), as a share of one core.
void BM_RecorderCpuShareAtTwoSamplesPerSecond(benchmark::State& state) {
    const auto cpuTime = [] {
        rusage r{};
        ::getrusage(RUSAGE_SELF, &r);
        return seconds(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               microseconds(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
    };
    for (auto _ : state) {
        TempFolder folder;
        Recorder recorder({.file = folder.file(),
                           .retention = {},
                           .batchPeriod = 1s,
                           .retryPeriod = 5s,
                           .prunePeriod = 60s,
                           .onStatus = {},
                           .onNotice = {}});
        while (recorder.status().state == RecorderState::Starting) {
            std::this_thread::sleep_for(10ms);
        }
        const auto cpuStart = cpuTime();
        const auto wallStart = steady_clock::now();
        for (int i = 0; i < 120; ++i) {
            std::this_thread::sleep_until(wallStart + milliseconds(500 * i));
            recorder.record(busySample(system_clock::now(), i));
        }
        std::this_thread::sleep_until(wallStart + 60s);
        const double cpuSeconds = duration<double>(cpuTime() - cpuStart).count();
        const double wallSeconds = duration<double>(steady_clock::now() - wallStart).count();
        state.counters["cpu_share_pct"] = 100.0 * cpuSeconds / wallSeconds;
        state.counters["cpu_ms"] = 1000.0 * cpuSeconds;
    }
}
BENCHMARK(BM_RecorderCpuShareAtTwoSamplesPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

// A month of default recording, simulated: 30 days at two samples a second with one
// transaction per simulated second, pruned every simulated minute with the default periods.
// Leaves the file for the query benchmark below.
struct Month {
    TempFolder folder;
    std::uintmax_t bytes = 0;
    std::int64_t samples = 0;
    std::int64_t minutes = 0;
};

Month& simulatedMonth() {
    static Month month = [] {
        Month m;
        FileLock lock;
        auto writer = startWriter(m.folder.file(), lock);
        if (!writer) {
            return m;
        }
        const auto end = kStart + days(30);
        std::int64_t i = 0;
        std::vector<SampleRow> second(2);
        for (auto t = kStart; t < end; t += 1s) {
            second[0] = busySample(t, i++);
            second[1] = busySample(t + 500ms, i++);
            if (!writer->write(second, {})) {
                return m;
            }
            if ((t - kStart) % minutes(1) == seconds(0) &&
                !writer->prune(t, {}, (t - kStart) % hours(1) == seconds(0))) {
                return m;
            }
        }
        m.bytes = sizeOnDisk(m.folder.file());
        m.samples = writer->database().queryInt("SELECT COUNT(*) FROM samples").value_or(0);
        m.minutes = writer->database().queryInt("SELECT COUNT(*) FROM minutes").value_or(0);
        return m;
    }();
    return month;
}

void BM_SimulatedMonthOnDisk(benchmark::State& state) {
    for (auto _ : state) {
        const Month& m = simulatedMonth();
        state.counters["file_MiB"] = static_cast<double>(m.bytes) / (1024.0 * 1024.0);
        state.counters["raw_rows"] = static_cast<double>(m.samples);
        state.counters["minute_rows"] = static_cast<double>(m.minutes);
    }
}
BENCHMARK(BM_SimulatedMonthOnDisk)->Iterations(1)->Unit(benchmark::kSecond);

// A reader of the simulated month; none, and the benchmark skipped, when it cannot be opened.
std::optional<Reader> monthReader(benchmark::State& state) {
    auto reader = Reader::open(simulatedMonth().folder.file());
    if (!reader) {
        state.SkipWithError("no month to read");
        return std::nullopt;
    }
    return std::move(*reader);
}

// The data of a 30-day graph 1,000 points wide: the per-minute rows in 43-minute buckets.
void BM_ThirtyDaySeries(benchmark::State& state) {
    auto reader = monthReader(state);
    if (!reader) {
        return;
    }
    const auto end = kStart + days(30);
    std::size_t points = 0;
    for (auto _ : state) {
        auto series = reader->series(end - days(30), end, minutes(43));
        if (!series) {
            state.SkipWithError("query failed");
            return;
        }
        points = series->size();
        benchmark::DoNotOptimize(series->data());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ThirtyDaySeries)->Unit(benchmark::kMillisecond);

class CountingSink : public snapshot::ByteSink {
public:
    bool write(std::string_view bytes) override {
        count += bytes.size();
        return true;
    }
    std::size_t count = 0;
};

// Exporting the last 24 hours sample by sample (172,800 rows).
void BM_DayOfSamplesAsCSV(benchmark::State& state) {
    auto reader = monthReader(state);
    if (!reader) {
        return;
    }
    const auto end = kStart + days(30);
    for (auto _ : state) {
        CountingSink sink;
        if (writeSamplesCSV(*reader, sink, end - hours(24), end, Resolution::PerSample)) {
            state.SkipWithError("export failed");
            return;
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(sink.count));
    }
}
BENCHMARK(BM_DayOfSamplesAsCSV)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::history
