/*
 * Checks what a history reader returns for data a writer has just stored: snapshots by id and by
 * local day, samples combined into time buckets, and the CSV export of samples. The tests write
 * through the fixture's writer first, then open a reader on the same file. Snapshot ids follow the
 * order of storing from 1, and many expectations rest on that. Exports are compared as whole
 * strings, so a changed digit, column or line ending fails a test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <vector>

#include "../snapshot/test_sinks.h"
#include "history/sample_csv.h"
#include "history_test_support.h"
#include "snapshot/profile_parser.h"
#include "snapshot/writers.h"

namespace telvix::history {
namespace {

using namespace testing;
using snapshot::Snapshot;
using snapshot::StringSink;

class ReaderTest : public HistoryFolderTest {};

// Values that are easily changed by storing or exporting: line ends of both kinds, markup
// characters, a byte that is not valid UTF-8, fractions of a second, an offset of 5:30, NaN,
// infinity and negative zero. A null profile and an empty one both occur, as they are different
// states. The second entry is stamped 500 ms before the first, so the order of storing is not the
// order of time. The first and last share one profile map.
std::vector<Snapshot> awkwardSnapshots() {
    const snapshot::SharedText text("Kernel: a<b & c>d\r\n  === HW ===\r\n\r\nx, y\xff");
    const auto map =
        std::make_shared<const snapshot::ProfileMap>(snapshot::parseProfileText(text.view(), true));
    const auto t = kMinute0 + 9s + nanoseconds(123456789);
    return {
        {utc(t), 7, 12.375, 1234.5, 1235.5, map, text},
        {{time_point_cast<system_clock::duration>(t - 500ms), hours(5) + minutes(30)},
         2.5e-7,
         0,
         1e21,
         0.1,
         nullptr,
         {}},
        {utc(t + 1s), std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::infinity(), -0.0, 2.5,
         std::make_shared<const snapshot::ProfileMap>(), snapshot::SharedText("\\.")},
        {utc(t + 2s), 1, 2, 3, 4, map, {}},
    };
}

std::string csvOf(std::span<const Snapshot> snaps) {
    StringSink sink;
    snapshot::writeSnapshotsCSV(sink, snaps);
    return sink.text();
}

// Joins the output of both HTML writers, so one comparison covers the two. The fixed time passed
// to them keeps the clock out of the result.
std::string htmlOf(std::span<const Snapshot> snaps) {
    StringSink sink;
    snapshot::writeSnapshotsHTML(sink, snaps, "profile", utc(kMinute0));
    return sink.text() + "|" + [&] {
        StringSink bulk;
        snapshot::writeBulkHTML(bulk, snaps, utc(kMinute0));
        return bulk.text();
    }();
}

std::string jsonOf(std::span<const Snapshot> snaps) {
    StringSink sink;
    snapshot::writeSnapshotsJSON(sink, snaps);
    return sink.text();
}

// Stored snapshots come back as records the session's writers export to the same bytes.
TEST_F(ReaderTest, StoredSnapshotsExportTheSameBytes) {
    const auto snaps = awkwardSnapshots();
    {
        Writer writer = openWriter();
        ASSERT_TRUE(writer.write({}, snaps));
    }
    Reader reader = openReader();
    // The ids are asked for newest first, yet the result is compared with a list sorted by time:
    // the reader sets the order, not the request. By time the ids run 2, 1, 3, 4.
    const std::vector<std::int64_t> ids{4, 3, 2, 1};
    auto loaded = reader.loadSnapshots(ids);
    ASSERT_TRUE(loaded);
    // The NaN snapshot cannot be encoded as JSON; export it without that one as well.
    std::vector<Snapshot> sorted = snaps;
    // The comparison uses the instant and leaves the offset out, so the +05:30 entry is placed by
    // when it was taken, not by its local clock reading.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.TS.time < b.TS.time; });
    EXPECT_EQ(csvOf(*loaded), csvOf(sorted));
    EXPECT_EQ(htmlOf(*loaded), htmlOf(sorted));
    EXPECT_EQ(jsonOf(*loaded), jsonOf(sorted));
    std::erase_if(sorted, [](const Snapshot& s) { return std::isnan(s.CPU); });
    // Id 3 is the NaN entry; the others come back as 2, 1, 4.
    auto finite = reader.loadSnapshots(std::vector<std::int64_t>{1, 2, 4});
    ASSERT_TRUE(finite);
    EXPECT_EQ(jsonOf(*finite), jsonOf(sorted));
    // Two failed exports could be equal by both being empty, so the match above counts only with
    // some output.
    EXPECT_FALSE(jsonOf(*finite).empty());
    // Snapshots stored from one profile share it again after reading.
    EXPECT_EQ((*finite)[1].Profile, (*finite)[2].Profile);
    // -0.0 == 0.0 holds, so a comparison of the values would miss a lost sign.
    EXPECT_TRUE(std::signbit((*loaded)[2].NetUpBps));
}

// A snapshot belongs to the day its own offset gives, and within a day the id decides the order,
// not the stamp. Ids 1 and 3 fall on 5 March; id 2, taken at 23:08:01 UTC with +02:00, is 01:08:01
// on 6 March.
TEST_F(ReaderTest, SnapshotsAreListedByTheirLocalDayNewestFirst) {
    const auto evening = kMinute0 + hours(16);  // 23:08 UTC
    const auto late = [&](seconds offset, seconds after) {
        return Snapshot{.TS = {time_point_cast<system_clock::duration>(evening + after), offset},
                        .Profile = nullptr,
                        .ProfileText = {}};
    };
    std::int64_t firstRun = 0;
    {
        Writer writer = openWriter();
        firstRun = writer.run();
        // 23:08 in UTC, but already the next day at +02:00.
        ASSERT_TRUE(writer.write({}, std::vector{late(0s, 0s), late(hours(2), 1s)}));
        // The fixture holds the lock, so the end of the writer's block does not free it; the
        // second writer below needs it free.
        releaseLock();
    }
    Writer second = openWriter();
    // Stamped before the others (the clock was set back), stored after them.
    ASSERT_TRUE(second.write({}, std::vector{late(0s, -1h)}));

    Reader reader = openReader();
    auto days = reader.snapshotDays(std::nullopt);
    ASSERT_TRUE(days);
    const sys_days march5{year{2026} / 3 / 5};
    ASSERT_EQ(days->size(), 2u);
    EXPECT_EQ((*days)[0].day, march5 + std::chrono::days(1));
    EXPECT_EQ((*days)[0].count, 1);
    EXPECT_EQ((*days)[1].day, march5);
    EXPECT_EQ((*days)[1].count, 2);

    auto of5th = reader.snapshotsOfDay(march5, std::nullopt);
    ASSERT_TRUE(of5th);
    ASSERT_EQ(of5th->size(), 2u);
    EXPECT_EQ((*of5th)[0].id, 3);  // the later one stored comes first, whatever its stamp
    EXPECT_EQ((*of5th)[1].id, 1);

    // The run passed here is left out: without the second run's id 3, id 1 remains.
    auto earlier = reader.snapshotsOfDay(march5, second.run());
    ASSERT_TRUE(earlier);
    ASSERT_EQ(earlier->size(), 1u);
    EXPECT_EQ((*earlier)[0].id, 1);
    // Leaving out the first run takes ids 1 and 2 away, and with id 2 the whole of 6 March.
    auto onlySecond = reader.snapshotDays(firstRun);
    ASSERT_TRUE(onlySecond);
    ASSERT_EQ(onlySecond->size(), 1u);

    // A stretch of the counted list keeps its positions while newer snapshots are stored.
    EXPECT_EQ((*days)[1].newestId, 3);
    // These become ids 4 and 5, both on 5 March, so the full list of that day is now 5, 4, 3, 1.
    ASSERT_TRUE(second.write({}, std::vector{late(0s, 2s), late(0s, 3s)}));
    const auto idsOf = [&](const DayRows& rows) {
        std::vector<std::int64_t> ids;
        const auto listed = reader.snapshotsOfDay(march5, std::nullopt, rows);
        for (const SnapshotSummary& s : listed.value()) {
            ids.push_back(s.id);
        }
        return ids;
    };
    // newestId cuts the list before positions are counted: up to id 3 it is 3, 1, and skipping one
    // leaves 1. A count beyond the end just gives what is there.
    EXPECT_EQ(idsOf({.newestId = 3, .first = 1, .count = 10}), std::vector<std::int64_t>{1});
    // Up to id 5 the list is 5, 4, 3, 1; skipping one and taking two gives 4, 3.
    EXPECT_EQ(idsOf({.newestId = 5, .first = 1, .count = 2}), (std::vector<std::int64_t>{4, 3}));
    // Default rows set no limit, so the whole day is listed.
    EXPECT_EQ(idsOf({}), (std::vector<std::int64_t>{5, 4, 3, 1}));
}

// Samples are first condensed to one row per minute, and a series then merges those rows into
// wider buckets. A minute joins the series once a later sample has closed it, which is why the
// loop runs to 6 and results end at 5.
TEST_F(ReaderTest, SeriesCombinesMinutesIntoBuckets) {
    {
        Writer writer = openWriter();
        std::vector<SampleRow> samples;
        // Minute m: two samples with CPU m and 3m (m = 1..5); RAM only in minutes 1 and 2.
        for (int m = 1; m <= 6; ++m) {
            for (const double cpu : {1.0 * m, 3.0 * m}) {
                // The size is even before a minute's first sample and odd before its second, so
                // the two land on seconds 0 and 1.
                samples.push_back(sample(kMinute0 + minutes(m) + seconds(samples.size() % 2), cpu,
                                         m <= 2 ? std::optional(10.0 * m) : std::nullopt));
            }
        }
        ASSERT_TRUE(writer.write(samples, {}));
    }
    Reader reader = openReader();
    const auto from = time_point_cast<system_clock::duration>(kMinute0);
    auto perMinute = reader.series(from, from + minutes(60), 60s);
    ASSERT_TRUE(perMinute);
    ASSERT_EQ(perMinute->size(), 5u);  // minute 6 is still open
    EXPECT_EQ((*perMinute)[0].start, from + minutes(1));
    // Average, minimum, maximum: CPU 1 and 3 in minute 1 give 2, 1, 3.
    EXPECT_EQ((*perMinute)[0][Value::Cpu], (Spread{2, 1, 3}));

    // Buckets are counted from the start of the range, not from round clock times: 07:08 is no
    // multiple of three minutes, yet the first bucket starts there, although minute 0 itself holds
    // no sample.
    auto buckets = reader.series(from, from + minutes(60), minutes(3));
    ASSERT_TRUE(buckets);
    ASSERT_EQ(buckets->size(), 2u);
    EXPECT_EQ((*buckets)[0].start, from);  // minutes 1 and 2
    // CPU 1, 3, 2 and 6 sum to 12 over four samples, so the average is 3.
    EXPECT_EQ((*buckets)[0][Value::Cpu], (Spread{3, 1, 6}));
    EXPECT_EQ((*buckets)[0][Value::Ram], (Spread{15, 10, 20}));
    EXPECT_EQ((*buckets)[1].start, from + minutes(3));  // minutes 3 to 5
    // CPU 3, 9, 4, 12, 5 and 15 sum to 48 over six samples, so the average is 8.
    EXPECT_EQ((*buckets)[1][Value::Cpu], (Spread{8, 3, 15}));
    // A value with no reading in the whole bucket stays empty instead of becoming 0.
    EXPECT_EQ((*buckets)[1][Value::Ram], std::nullopt);

    // The end of the range is exclusive: minute 3 has samples but is not returned.
    auto narrow = reader.series(from + minutes(2), from + minutes(3), 60s);
    ASSERT_TRUE(narrow);
    ASSERT_EQ(narrow->size(), 1u);
    EXPECT_EQ((*narrow)[0].start, from + minutes(2));
}

// Stores four samples before each test; the export tests then differ in resolution, range, locale
// and sink.
class SampleCsvTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        Writer writer = openWriter();
        SampleRow full{
            .TS = {time_point_cast<system_clock::duration>(kMinute0 + 1234567us), hours(1)},
            .values = {}};
        // Each value is its index times 1000 plus a half, so a swapped column shows at once. The
        // half also shows the decimals of a column: 3000.5 appears as 3000 where none are written.
        for (std::size_t i = 0; i < kValueCount; ++i) {
            full.values[i] = 1000.0 * static_cast<double>(i) + 0.5;
        }
        // 12.3456 and 99.9996 test rounding to three places, the second carrying over to 100.000.
        // RAM 0 must print as 0.000, unlike a missing value, which prints as nothing. The sample
        // at 61 s opens minute 07:09 and so closes 07:08.
        std::vector<SampleRow> rows{full, sample(kMinute0 + 2s, 12.3456, std::nullopt),
                                    // the clock was set back: stored after, listed after
                                    sample(kMinute0 - 30s, 99.9996, 0),
                                    sample(kMinute0 + 61s, 1, 2)};
        ASSERT_TRUE(writer.write(rows, {}));
    }

    // The range is given in seconds relative to kMinute0; by default it reaches an hour to either
    // side, which takes in the four samples.
    std::string csv(Resolution resolution, seconds from = -3600s, seconds to = 3600s) {
        Reader reader = openReader();
        StringSink sink;
        const auto at = [](seconds s) {
            return time_point_cast<system_clock::duration>(kMinute0 + s);
        };
        // The export returns an error or nothing, so std::nullopt means success.
        EXPECT_EQ(writeSamplesCSV(reader, sink, at(from), at(to), resolution), std::nullopt);
        return sink.text();
    }
};

// Rows keep the order of storing, so 07:07:30 follows 07:08:02. Each is written in its own offset
// with milliseconds cut, not rounded: 1.234567 s gives 01.234, and an offset of zero is written as
// Z.
TEST_F(SampleCsvTest, PerSampleBytes) {
    EXPECT_EQ(csv(Resolution::PerSample),
              "time,cpu_pct,ram_pct,swap_pct,net_up_bps,net_down_bps,disk_read_bps,"
              "disk_write_bps,temp_c,cpu_some_stall_sps,cpu_full_stall_sps,mem_some_stall_sps,"
              "mem_full_stall_sps,io_some_stall_sps,io_full_stall_sps,battery_pct,battery_w,"
              "battery_empty_s,battery_full_s,gpu_busy_pct,gpu_mem_bytes,gpu_temp_c,gpu_power_w,"
              "fan_max_rpm\n"
              "2026-03-05T08:08:01.234+01:00,0.500,1000.500,2000.500,3000,4000,5000,6000,"
              "7000.5,8000.500000,9000.500000,10000.500000,11000.500000,12000.500000,"
              "13000.500000,14000.50,15000.500,16000,17000,18000.5,19000,20000.5,21000.5,22000\n"
              "2026-03-05T07:08:02.000Z,12.346,,,,,,,,,,,,,,,,,,,,,,\n"
              "2026-03-05T07:07:30.000Z,100.000,0.000,,,,,,,,,,,,,,,,,,,,,\n"
              "2026-03-05T07:09:01.000Z,1.000,2.000,,,,,,,,,,,,,,,,,,,,,\n");
}

// Every value becomes three columns. Minute 07:08 averages CPU 0.5 and 12.3456 to 6.423, while RAM
// was read once, so its three numbers agree. The row carries +01:00, the offset of the minute's
// first sample. Minute 07:09 is still open and absent. In the 07:07 row the 21 values without
// readings leave 63 empty fields. The last export covers 1 s to 61 s, and the sample at exactly 61
// s is out because the end is exclusive.
TEST_F(SampleCsvTest, PerMinuteBytesAndRange) {
    EXPECT_EQ(csv(Resolution::PerMinute),
              "time,cpu_pct_avg,cpu_pct_min,cpu_pct_max,ram_pct_avg,ram_pct_min,ram_pct_max,"
              "swap_pct_avg,swap_pct_min,swap_pct_max,net_up_bps_avg,net_up_bps_min,"
              "net_up_bps_max,net_down_bps_avg,net_down_bps_min,net_down_bps_max,"
              "disk_read_bps_avg,disk_read_bps_min,disk_read_bps_max,disk_write_bps_avg,"
              "disk_write_bps_min,disk_write_bps_max,temp_c_avg,temp_c_min,temp_c_max,"
              "cpu_some_stall_sps_avg,cpu_some_stall_sps_min,cpu_some_stall_sps_max,"
              "cpu_full_stall_sps_avg,cpu_full_stall_sps_min,cpu_full_stall_sps_max,"
              "mem_some_stall_sps_avg,mem_some_stall_sps_min,mem_some_stall_sps_max,"
              "mem_full_stall_sps_avg,mem_full_stall_sps_min,mem_full_stall_sps_max,"
              "io_some_stall_sps_avg,io_some_stall_sps_min,io_some_stall_sps_max,"
              "io_full_stall_sps_avg,io_full_stall_sps_min,io_full_stall_sps_max,"
              "battery_pct_avg,battery_pct_min,battery_pct_max,battery_w_avg,battery_w_min,"
              "battery_w_max,battery_empty_s_avg,battery_empty_s_min,battery_empty_s_max,"
              "battery_full_s_avg,battery_full_s_min,battery_full_s_max,"
              "gpu_busy_pct_avg,gpu_busy_pct_min,gpu_busy_pct_max,gpu_mem_bytes_avg,"
              "gpu_mem_bytes_min,gpu_mem_bytes_max,gpu_temp_c_avg,gpu_temp_c_min,gpu_temp_c_max,"
              "gpu_power_w_avg,gpu_power_w_min,gpu_power_w_max,fan_max_rpm_avg,fan_max_rpm_min,"
              "fan_max_rpm_max\n"
              "2026-03-05T08:08:00+01:00,6.423,0.500,12.346,1000.500,1000.500,1000.500,"
              "2000.500,2000.500,2000.500,3000,3000,3000,4000,4000,4000,5000,5000,5000,"
              "6000,6000,6000,7000.5,7000.5,7000.5,8000.500000,8000.500000,8000.500000,"
              "9000.500000,9000.500000,9000.500000,10000.500000,10000.500000,10000.500000,"
              "11000.500000,11000.500000,11000.500000,12000.500000,12000.500000,12000.500000,"
              "13000.500000,13000.500000,13000.500000,14000.50,14000.50,14000.50,15000.500,"
              "15000.500,15000.500,16000,16000,16000,17000,17000,17000,18000.5,18000.5,18000.5,"
              "19000,19000,19000,20000.5,20000.5,20000.5,21000.5,21000.5,21000.5,22000,22000,"
              "22000\n"
              "2026-03-05T07:07:00Z,100.000,100.000,100.000,0.000,0.000,0.000" +
                  std::string(63, ',') + "\n");
    // Only rows whose time lies in the range; the header always.
    EXPECT_EQ(csv(Resolution::PerSample, 1s, 61s),
              "time,cpu_pct,ram_pct,swap_pct,net_up_bps,net_down_bps,disk_read_bps,"
              "disk_write_bps,temp_c,cpu_some_stall_sps,cpu_full_stall_sps,mem_some_stall_sps,"
              "mem_full_stall_sps,io_some_stall_sps,io_full_stall_sps,battery_pct,battery_w,"
              "battery_empty_s,battery_full_s,gpu_busy_pct,gpu_mem_bytes,gpu_temp_c,gpu_power_w,"
              "fan_max_rpm\n"
              "2026-03-05T08:08:01.234+01:00,0.500,1000.500,2000.500,3000,4000,5000,6000,"
              "7000.5,8000.500000,9000.500000,10000.500000,11000.500000,12000.500000,"
              "13000.500000,14000.50,15000.500,16000,17000,18000.5,19000,20000.5,21000.5,22000\n"
              "2026-03-05T07:08:02.000Z,12.346,,,,,,,,,,,,,,,,,,,,,,\n");
}

TEST_F(SampleCsvTest, FullStopsUnderAGermanLocale) {
    const std::string before = csv(Resolution::PerSample);
    // setlocale returns null when the locale cannot be set, so machines without it skip the test;
    // std::locale would throw for the same name below.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (previous == nullptr) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    // The C locale and the C++ global locale are both set, since number formatting may follow
    // either one.
    const std::locale global = std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string under = csv(Resolution::PerSample);
    std::locale::global(global);
    // Both are put back before the checks, so a failure here cannot leave other tests under German
    // formatting.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(under, before);
    // With a decimal comma 12.346 would read as two CSV fields.
    EXPECT_NE(under.find("12.346"), std::string::npos);
}

TEST_F(SampleCsvTest, ASinkThatRefusesIsReported) {
    Reader reader = openReader();
    snapshot::FailingSink sink;
    // From the epoch to the largest time point, so there are rows to write as well as the header.
    const auto error = writeSamplesCSV(reader, sink, system_clock::time_point{},
                                       system_clock::time_point::max(), Resolution::PerSample);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "The export file could not be written.");
}

}  // namespace
}  // namespace telvix::history
