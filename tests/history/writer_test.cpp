/*
 * Checks how a Writer turns samples, snapshots and alerts into stored rows, and what pruning and
 * clearing leave of them. A minute row appears once a sample of another minute follows, so the
 * sample tables here end in a minute that stays open. Results are read through a Reader or by SQL
 * counts on the same file. Where a test opens a second writer it calls releaseLock first, and the
 * second writer plays a later run of the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "history/minute_rollup.h"
#include "history_test_support.h"
#include "snapshot/profile_parser.h"

namespace telvix::history {
namespace {

using namespace testing;

class WriterTest : public HistoryFolderTest {};

// One row of minutes with its blob unpacked. An empty optional means that the minute had no
// reading of that value, which is not the same as a reading of 0.
struct StoredMinute {
    std::int64_t startNs;
    std::int64_t samples;
    std::optional<double> cpuAvg, cpuMin, cpuMax, ramAvg;
};

std::vector<StoredMinute> storedMinutes(Reader& reader) {
    auto s =
        reader.database().prepare("SELECT start_ns, samples, spreads FROM minutes ORDER BY id");
    // EXPECT and not ASSERT, which can be used just in functions that return void.
    EXPECT_TRUE(s);
    std::vector<StoredMinute> out;
    // A failed step ends the loop as the end of the rows does, so the caller would notice an error
    // as too few minutes.
    while (s->step().value_or(false)) {
        const auto spreads = decodeSpreads(s->blob(2));
        EXPECT_TRUE(spreads);
        // The spreads are indexed by Value. The three CPU fields come from one spread, so they are
        // set or empty together.
        const auto& cpu = (*spreads)[static_cast<std::size_t>(Value::Cpu)];
        const auto& ram = (*spreads)[static_cast<std::size_t>(Value::Ram)];
        out.push_back({s->int64(0), s->int64(1), cpu ? std::optional(cpu->avg) : std::nullopt,
                       cpu ? std::optional(cpu->min) : std::nullopt,
                       cpu ? std::optional(cpu->max) : std::nullopt,
                       ram ? std::optional(ram->avg) : std::nullopt});
    }
    return out;
}

std::int64_t ns(sys_time<nanoseconds> t) {
    return t.time_since_epoch().count();
}

// A table of samples over three minutes, written in batches of various sizes the way the
// recorder hands them over; the minute rows must come out the same whatever the batching.
TEST_F(WriterTest, MinuteRowsFollowFromTheSamples) {
    // Minute 0 has CPU 10, 20 and 60, average 30, and RAM 40 and 50, average 45, as the missing
    // reading is not counted as 0. Minute 1 has CPU 5 and a NaN, and RAM 1 and 3. The sample at
    // 130 s belongs to minute 2 and is there to close minute 1.
    const std::vector<SampleRow> table{
        sample(kMinute0 + 0s, 10, 40),           sample(kMinute0 + 20s, 20, std::nullopt),
        sample(kMinute0 + 40s, 60, 50),          sample(kMinute0 + 61s, 5, 1),
        sample(kMinute0 + 62s, std::nan(""), 3), sample(kMinute0 + 130s, 1, 1),
    };
    // Batches of 4 end after the sample at 61 s, so minute 1 begins in one write and continues in
    // the next. The writer must carry an open minute from call to call.
    for (const std::size_t batch : {std::size_t{1}, std::size_t{4}, table.size()}) {
        SCOPED_TRACE(batch);
        Writer writer = openWriter();
        ASSERT_TRUE(writer.clear());
        for (std::size_t i = 0; i < table.size(); i += batch) {
            // The last batch may be short: in steps of 4, it holds the two samples left over.
            const auto n = std::min(batch, table.size() - i);
            ASSERT_TRUE(writer.write(std::span(table).subspan(i, n), {}));
        }
        Reader reader = openReader();
        const auto minutes = storedMinutes(reader);
        ASSERT_EQ(minutes.size(), 2u);  // the third minute is still open
        EXPECT_EQ(minutes[0].startNs, ns(kMinute0));
        EXPECT_EQ(minutes[0].samples, 3);
        EXPECT_EQ(minutes[0].cpuAvg, 30);
        EXPECT_EQ(minutes[0].cpuMin, 10);
        EXPECT_EQ(minutes[0].cpuMax, 60);
        EXPECT_EQ(minutes[0].ramAvg, 45);
        EXPECT_EQ(minutes[1].startNs, ns(kMinute0 + 60s));
        // A sample counts even when one of its values is NaN.
        EXPECT_EQ(minutes[1].samples, 2);
        EXPECT_EQ(minutes[1].cpuAvg, 5);  // NaN is no reading
        EXPECT_EQ(minutes[1].ramAvg, 2);
        // The NaN is stored as NULL; the reading missing from the table is one of RAM and does not
        // show here. The clear at the top of the loop keeps earlier rounds out of the count.
        EXPECT_EQ(count("SELECT COUNT(*) FROM samples WHERE cpu_pct IS NULL"), 1);
        releaseLock();
    }
}

// A run killed in the middle of a minute leaves that minute's samples; the next run folds
// them with its own into one row.
TEST_F(WriterTest, NextRunCompletesTheMinuteAKilledRunLeftOpen) {
    {
        Writer first = openWriter();
        // Both samples fall into one minute, so this run leaves its samples but no minute row.
        ASSERT_TRUE(
            first.write(std::vector{sample(kMinute0 + 1s, 10), sample(kMinute0 + 2s, 20)}, {}));
        releaseLock();
    }
    Writer second = openWriter();
    // The sample at 60 s closes the minute without entering it: 10, 20 and 30 average to 20, and
    // 99 stays out.
    ASSERT_TRUE(
        second.write(std::vector{sample(kMinute0 + 3s, 30), sample(kMinute0 + 60s, 99)}, {}));
    Reader reader = openReader();
    const auto minutes = storedMinutes(reader);
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_EQ(minutes[0].samples, 3);
    EXPECT_EQ(minutes[0].cpuAvg, 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 2);
}

TEST_F(WriterTest, PruningKeepsEachKindForItsPeriod) {
    Writer writer = openWriter();
    const auto now = kMinute0 + days(40);
    const Retention retention{.raw = hours(24), .minutes = days(30), .snapshots = days(30)};
    // Map and text come from the same string, and each call builds new objects, so two snapshots
    // never share a profile by pointer here.
    auto snap = [](sys_time<nanoseconds> t, std::string profile) {
        return snapshot::Snapshot{.TS = utc(t),
                                  .Profile = std::make_shared<const snapshot::ProfileMap>(
                                      snapshot::parseProfileText(profile, false)),
                                  .ProfileText = snapshot::SharedText(profile)};
    };
    // Rows 35 days, 2 days and 1 hour old, then one sample of a minute still open; the open
    // minute is stamped 3 days ago (the clock jumped), yet it must survive.
    std::vector<SampleRow> samples{sample(now - days(35), 1), sample(now - days(35) + 60s, 1),
                                   sample(now - days(2), 2),  sample(now - days(2) + 60s, 2),
                                   sample(now - hours(1), 3), sample(now - hours(1) + 60s, 3),
                                   sample(now - days(3), 4)};
    ASSERT_TRUE(writer.write(
        samples, std::vector{snap(now - days(35), "Old: 1"), snap(now - days(2), "Kept: 2")}));
    // Seven samples, each in a minute of its own: the first six minutes are closed by the sample
    // that follows, the seventh stays open.
    ASSERT_EQ(count("SELECT COUNT(*) FROM minutes"), 6);

    // Snapshots have no age limit until one is set.
    Retention keepSnapshots = retention;
    keepSnapshots.snapshots.reset();
    // Samples and minutes are already pruned by this call. The sweep removes no text, because both
    // snapshots stay and still use theirs.
    ASSERT_TRUE(writer.prune(time_point_cast<system_clock::duration>(now), keepSnapshots, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_texts"), 2);

    ASSERT_TRUE(writer.prune(time_point_cast<system_clock::duration>(now), retention, false));
    EXPECT_EQ(count("SELECT COUNT(*) FROM samples"), 3);  // the hour-old pair and the open one
    // The pair from 35 days ago is past its 30 days. The 2-day-old pair keeps its minute rows
    // although its raw samples, past 24 hours, are gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM minutes"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_texts"), 2);  // swept only when asked

    ASSERT_TRUE(writer.prune(time_point_cast<system_clock::duration>(now), retention, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_texts"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_maps"), 1);
    // A swept profile is stored again when it comes back.
    ASSERT_TRUE(writer.write({}, std::vector{snap(now, "Old: 1")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_texts"), 2);
}

TEST_F(WriterTest, AlertsAreReadBackAndKeptAsLongAsTheMinutesTheyMark) {
    Writer writer = openWriter();
    const auto now = kMinute0 + days(40);
    // The second alert has a two-hour offset with its time and a subject outside ASCII, so
    // comparing whole rows covers both of these as well.
    const std::vector<AlertRow> alerts{
        {.TS = utc(now - days(35)),
         .rule = "swapUsed",
         .value = 60,
         .threshold = 50,
         .subject = ""},
        {.TS = {time_point_cast<system_clock::duration>(now - days(2)), hours(2)},
         .rule = "fileSystemFull",
         .value = 93.5,
         .threshold = 90,
         .subject = "/home/ä"},
        {.TS = utc(now - hours(1)),
         .rule = "cpuBusy",
         .value = 99,
         .threshold = 90,
         .subject = ""}};
    ASSERT_TRUE(writer.write({}, {}, alerts));
    Reader reader = openReader();
    EXPECT_EQ(reader.alerts(now - days(40), now), alerts);
    // [from, to): the hour-old alert is at the end of the range, not in it.
    EXPECT_EQ(reader.alerts(now - days(3), now - hours(1)),
              std::vector<AlertRow>(alerts.begin() + 1, alerts.begin() + 2));

    const Retention retention{.raw = hours(24), .minutes = days(30), .snapshots = {}};
    // The 2-day-old alert outlives the 24 hours set for raw samples, which shows that alerts go by
    // the period for minutes. The reader was opened before the prune and must see its effect.
    ASSERT_TRUE(writer.prune(time_point_cast<system_clock::duration>(now), retention, false));
    EXPECT_EQ(reader.alerts(now - days(40), now),
              std::vector<AlertRow>(alerts.begin() + 1, alerts.end()));

    ASSERT_TRUE(writer.clear());
    EXPECT_EQ(count("SELECT COUNT(*) FROM alerts"), 0);
}

TEST_F(WriterTest, ProfileTextsAndMapsAreStoredOncePerDistinctContent) {
    const snapshot::SharedText shared("Kernel: 6.1\nModel: x");
    const auto map = std::make_shared<const snapshot::ProfileMap>(
        snapshot::parseProfileText(shared.view(), false));
    // The list grows to 50 + 1 + 1 + 1 + 1 = 54 snapshots, and the one written by the later run
    // makes 55. Among them are two distinct texts and two distinct maps.
    std::vector<snapshot::Snapshot> snaps;
    for (int i = 0; i < 50; ++i) {
        snaps.push_back({.TS = utc(kMinute0 + seconds(i)), .Profile = map, .ProfileText = shared});
    }
    // Equal content in separate objects, as after a profile refresh that found no change.
    const snapshot::SharedText sameAgain(std::string(shared.view()));
    snaps.push_back({.TS = utc(kMinute0 + 60s),
                     .Profile = std::make_shared<const snapshot::ProfileMap>(*map),
                     .ProfileText = sameAgain});
    // Text left out of the snapshot: the map is stored, no text.
    snaps.push_back({.TS = utc(kMinute0 + 61s), .Profile = map, .ProfileText = {}});
    const snapshot::SharedText other("Kernel: 6.2");
    snaps.push_back({.TS = utc(kMinute0 + 62s),
                     .Profile = std::make_shared<const snapshot::ProfileMap>(
                         snapshot::parseProfileText(other.view(), true)),
                     .ProfileText = other});
    snaps.push_back({.TS = utc(kMinute0 + 63s), .Profile = nullptr, .ProfileText = other});

    Writer writer = openWriter();
    // The cut after 20 falls among the 50 snapshots that share one profile, so the second write
    // has to reuse what the first one stored.
    ASSERT_TRUE(writer.write({}, std::span(snaps).first(20)));
    ASSERT_TRUE(writer.write({}, std::span(snaps).subspan(20)));
    releaseLock();
    Writer again = openWriter();  // a later run finds the stored texts by their hash
    ASSERT_TRUE(again.write({}, std::vector{snaps.front()}));

    EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots"), 55);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_texts"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM profile_maps"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE profile_text IS NULL"), 1);
    // The snapshot without a map still has its text, as the one without a text has its map: the
    // two are stored independently.
    EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE profile_map IS NULL"), 1);
}

TEST_F(WriterTest, ClearLeavesAnEmptyHistoryThatRecordsOn) {
    Writer writer = openWriter();
    std::vector<SampleRow> samples;
    // 3000 seconds make 50 minutes, and the last of them, from 2940 s on, is still open when clear
    // runs.
    for (int i = 0; i < 3000; ++i) {
        samples.push_back(sample(kMinute0 + seconds(i), i, i));
    }
    ASSERT_TRUE(
        writer.write(samples, std::vector{snapshot::Snapshot{
                                  .TS = utc(kMinute0), .Profile = nullptr, .ProfileText = {}}}));
    const auto fullSize = sizeOnDisk(file());
    ASSERT_TRUE(writer.clear());
    for (const char* table : {"samples", "minutes", "snapshots", "profile_texts", "profile_maps"}) {
        EXPECT_EQ(count((std::string("SELECT COUNT(*) FROM ") + table).c_str()), 0) << table;
    }
    // Deleting the rows without giving back their space would pass the counts above and fail here.
    EXPECT_LT(sizeOnDisk(file()), fullSize);
    ASSERT_TRUE(
        writer.write(std::vector{sample(kMinute0 + 9000s, 1), sample(kMinute0 + 9060s, 2)}, {}));
    // The one row is the minute at 9000 s. Had clear kept the minute from 2940 s open, the sample
    // at 9000 s would have closed it and made a second row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM minutes"), 1);
}

}  // namespace
}  // namespace telvix::history
