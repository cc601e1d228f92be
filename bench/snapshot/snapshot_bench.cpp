/*
 * Times the parsing of a profile text and the export of snapshot lists as JSON, CSV and two kinds
 * of HTML. The lists are built from fixture reports and kept in statics, outside the timed loops,
 * and the writers send their bytes to a sink that only counts them, so no disk or buffer cost
 * enters the figures. The day exports also measure how far a single export raises the resident
 * peak, and a plain memcpy of a document's size gives a floor to compare with.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/profile_parser.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// A file that cannot be opened gives an empty string, which the benchmarks test for before they
// use a report.
std::string readFixture(const char* path) {
    std::ifstream in(std::string(TELVIX_FIXTURES) + "/" + path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const std::string& realReport() {
    static const std::string text = readFixture("profile/report.txt");
    return text;
}

const std::string& smallReport() {
    static const std::string text = readFixture("snapshot/report_excerpt.txt");
    return text;
}

// Snapshots one second apart, all captured from the same profile text as the store makes them.
std::vector<Snapshot> sharingOneProfile(const std::string& text, int count) {
    // Parsed once, and the same pointer is handed to each snapshot, so even 100,000 snapshots need
    // only one parse.
    const auto map = std::make_shared<const ProfileMap>(parseProfileText(text, false));
    const SharedText shared(text);
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'780'000'000));
    std::vector<Snapshot> snaps;
    snaps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The two percentages cycle every 50 and 30 snapshots while the next two values keep
        // growing: i = 60 gives 60.25 s after the start, 22.375, 40.5, 92184 and 1200. The
        // milliseconds are computed as int, which holds for the 100,000 snapshots used here but
        // would overflow past about 2.1 million.
        snaps.push_back({common::Timestamp{start + std::chrono::milliseconds(1000 * i + 250),
                                           std::chrono::hours(1)},
                         12.375 + i % 50, 40.5 + i % 30, 1536.4 * i, 20.0 * i, map, shared});
    }
    return snaps;
}

// The first call builds both lists, whichever is asked for, so both fixtures must be readable by
// then. Callers fetch the list before their timed loop to keep this cost out of it.
const std::vector<Snapshot>& dataset(bool real) {
    static const std::vector<Snapshot> realSnaps = sharingOneProfile(realReport(), 1000);
    static const std::vector<Snapshot> smallSnaps = sharingOneProfile(smallReport(), 10000);
    return real ? realSnaps : smallSnaps;
}

// Drops the bytes and keeps their number. DoNotOptimize makes the compiler treat the data as used,
// and write returns true every time, so an export runs through to its end.
class CountingSink : public ByteSink {
public:
    bool write(std::string_view bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        count += bytes.size();
        return true;
    }
    std::size_t count = 0;
};

// Fixed, so that the HTML exports get the same time on each run. It lies 10,000 s after the
// snapshots' start, just past the last of the 10,000 small ones at 9,999.25 s.
const common::Timestamp kNow{
    std::chrono::system_clock::time_point(std::chrono::seconds(1'780'010'000)),
    std::chrono::hours(1)};

void BM_ParseProfileText(benchmark::State& state) {
    const std::string& text = realReport();
    if (text.empty()) {
        state.SkipWithError("tests/fixtures/profile/report.txt is missing");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseProfileText(text, false));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseProfileText);

// Both reports are checked whatever the value of real, because dataset() builds both lists at once
// and its statics would keep lists made from an empty text.
template <typename Write>
void runExport(benchmark::State& state, bool real, Write write) {
    if (realReport().empty() || smallReport().empty()) {
        state.SkipWithError("a profile fixture is missing");
        return;
    }
    const std::vector<Snapshot>& snaps = dataset(real);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new sink for each pass, so that count is the size of one document and not a running
        // total.
        CountingSink sink;
        write(sink, snaps);
        bytes = sink.count;
    }
    // Each pass writes the same list, so the last document's size times the passes gives the
    // total.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}

void BM_ExportJSON(benchmark::State& state, bool real) {
    runExport(state, real,
              [](ByteSink& out, std::span<const Snapshot> s) { writeSnapshotsJSON(out, s); });
}

void BM_ExportCSV(benchmark::State& state, bool real) {
    runExport(state, real,
              [](ByteSink& out, std::span<const Snapshot> s) { writeSnapshotsCSV(out, s); });
}

void BM_ExportHTML(benchmark::State& state, bool real) {
    runExport(state, real, [real](ByteSink& out, std::span<const Snapshot> s) {
        writeSnapshotsHTML(out, s, real ? realReport() : smallReport(), kNow);
    });
}

void BM_ExportBulkHTML(benchmark::State& state, bool real) {
    runExport(state, real,
              [](ByteSink& out, std::span<const Snapshot> s) { writeBulkHTML(out, s, kNow); });
}

// What copying the bytes of the JSON document of the real profile's 1,000 snapshots costs.
void BM_MemcpyJSONBaseline(benchmark::State& state) {
    // One untimed export finds the document's size; the copy then moves filler of that length, as
    // the content does not matter to memcpy.
    CountingSink sizing;
    writeSnapshotsJSON(sizing, dataset(true));
    const std::vector<char> source(sizing.count, 'x');
    std::vector<char> target(sizing.count);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        // Makes the compiler assume the target is read, or it could drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
    state.counters["doc_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_MemcpyJSONBaseline)->Unit(benchmark::kMillisecond);

// Resident memory in bytes from /proc/self/status: "VmRSS" now, "VmHWM" the peak since the
// last reset.
std::size_t residentBytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon must follow directly, so that a field does not match a longer name that begins
        // with it. The size test comes first to keep the index within the line.
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            // "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
            return std::stoul(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
void resetResidentPeak() {
    // The temporary stream is flushed and closed at the end of the statement, so the reset is done
    // before the caller reads a size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A day and more of logging every second with this machine's 28 KB profile, one write
// per format: the time and how far the export lifts the resident peak above where it started.
template <typename Write>
void runDayExport(benchmark::State& state, Write write) {
    if (realReport().empty()) {
        state.SkipWithError("tests/fixtures/profile/report.txt is missing");
        return;
    }
    // A static of a template exists once per instantiation, and each lambda is a type of its own,
    // so each day benchmark builds its own list and keeps it until the program ends. It is built
    // before the peak is reset, so it counts in the baseline and not in the growth. 100,000 s are
    // about 27.8 hours.
    static const std::vector<Snapshot> snaps = sharingOneProfile(realReport(), 100000);
    std::size_t bytes = 0;
    double peakGrowth = 0;
    for (auto _ : state) {
        // The order matters: reset the peak, note the baseline, export, then read the peak. A
        // baseline of 260 MiB and a peak of 300 MiB report a growth of 40.
        resetResidentPeak();
        const std::size_t baseline = residentBytes("VmRSS");
        CountingSink sink;
        write(sink, snaps);
        bytes = sink.count;
        peakGrowth = static_cast<double>(residentBytes("VmHWM") - baseline);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_growth_MiB"] = peakGrowth / (1 << 20);
}

void BM_DayExportJSON(benchmark::State& state) {
    runDayExport(state,
                 [](ByteSink& out, std::span<const Snapshot> s) { writeSnapshotsJSON(out, s); });
}
void BM_DayExportCSV(benchmark::State& state) {
    runDayExport(state,
                 [](ByteSink& out, std::span<const Snapshot> s) { writeSnapshotsCSV(out, s); });
}
void BM_DayExportHTML(benchmark::State& state) {
    runDayExport(state, [](ByteSink& out, std::span<const Snapshot> s) {
        writeSnapshotsHTML(out, s, realReport(), kNow);
    });
}
void BM_DayExportBulkHTML(benchmark::State& state) {
    runDayExport(state,
                 [](ByteSink& out, std::span<const Snapshot> s) { writeBulkHTML(out, s, kNow); });
}
// One pass each: in a second one, memory that the allocator kept from the first could already be
// in the baseline and hide growth.
BENCHMARK(BM_DayExportJSON)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayExportCSV)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayExportHTML)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayExportBulkHTML)->Iterations(1)->Unit(benchmark::kMillisecond);

// The middle argument only becomes part of the benchmark's name, and the last is passed as real.
// The counts in the names repeat those in dataset() and must be changed with them.
BENCHMARK_CAPTURE(BM_ExportJSON, real_profile_x1000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportJSON, small_profile_x10000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportCSV, real_profile_x1000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportCSV, small_profile_x10000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportHTML, real_profile_x1000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportHTML, small_profile_x10000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportBulkHTML, real_profile_x1000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportBulkHTML, small_profile_x10000, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::snapshot
