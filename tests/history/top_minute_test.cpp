/*
 * Feeds TopAggregator hand-made process readings and checks the minutes it closes. CPU time, child
 * time and disk bytes are running totals, so a minute is built from the differences between
 * successive readings, matched by pid and start time. A reading in another minute closes the one
 * in progress, and finish() closes the last. The remaining tests cover time that could be counted
 * twice through a parent, the choice of leaders, and sums over several minutes.
 */
#include "history/top_minute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "history_test_support.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
using testing::kMinute0;
using testing::utc;

// Clock ticks per second: 100 ticks in a reading are one second of CPU time in a result.
constexpr long kTicks = 100;

// Defaults leave out what a test does not care about. A missing io means the disk bytes are
// unknown, which is not the same as a count of 0.
ProcessUsage usage(pid_t pid, std::uint64_t start, std::uint64_t cpuTicks,
                   std::uint64_t residentBytes = 0, std::uint64_t childTicks = 0,
                   std::optional<std::uint64_t> io = std::nullopt) {
    return {.key = {pid, start},
            .name = "p" + std::to_string(pid),
            .user = "ada",
            .commandLine = "/bin/p" + std::to_string(pid),
            .cpuTicks = cpuTicks,
            .childCpuTicks = childTicks,
            .residentBytes = residentBytes,
            .ioBytes = io};
}

// Readings at the given seconds after kMinute0; returns the minute the last one closed.
std::optional<TopMinute> feed(
    TopAggregator& top, const std::vector<std::pair<int, std::vector<ProcessUsage>>>& readings) {
    std::optional<TopMinute> closed;
    for (const auto& [second, processes] : readings) {
        // A later minute replaces an earlier one, so a test whose readings close several sees just
        // the last.
        if (auto minute = top.add(utc(kMinute0 + seconds(second)), processes)) {
            closed = std::move(minute);
        }
    }
    return closed;
}

// The pointer leads into the given minute and is valid only as long as that minute is; nullptr
// means the process was not kept.
const TopProcess* find(const TopMinute& minute, process::ProcessKey key) {
    for (const TopProcess& p : minute.processes) {
        if (p.key == key) {
            return &p;
        }
    }
    return nullptr;
}

TEST(TopAggregator, CountsTheTimeUsedWithinTheMinuteNotSinceTheProcessStarted) {
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{-5, {usage(10, 1, 90000)}},
                                   {5, {usage(10, 1, 90150)}},
                                   {55, {usage(10, 1, 90400)}},
                                   {65, {usage(10, 1, 99999)}}});
    ASSERT_TRUE(minute);
    EXPECT_EQ(minute->start.time, kMinute0);
    ASSERT_EQ(minute->processes.size(), 1U);
    // 90400 - 90000 = 400 ticks. The step from -5 s to 5 s counts whole in the minute of its later
    // reading, and so the step up to 65 s belongs to the next minute.
    EXPECT_DOUBLE_EQ(minute->processes[0].cpuSeconds, 4.0);
}

TEST(TopAggregator, APidReusedWithinTheMinuteIsTwoProcesses) {
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1000, 0)}},
                                   {11, {usage(10, 1000, 300)}},
                                   {21, {usage(10, 2000, 200)}},
                                   {31, {usage(10, 2000, 250)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    const TopProcess* first = find(*minute, {10, 1000});
    const TopProcess* second = find(*minute, {10, 2000});
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->cpuSeconds, 3.0);
    // The second process is new at 21 s, so its first 200 ticks count in full, and 50 more follow:
    // 250 ticks. Matching by pid alone would have compared 200 with the 300 of the first process.
    EXPECT_DOUBLE_EQ(second->cpuSeconds, 2.5);
}

TEST(TopAggregator, ChildrenReapedBetweenReadingsCountInTheParent) {
    // The children lived less than a period: no reading saw them.
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1, 5, 0, 0), usage(20, 1, 300)}},
                                   {11, {usage(10, 1, 6, 0, 700), usage(20, 1, 400)}},
                                   {21, {usage(10, 1, 7, 0, 1400), usage(20, 1, 500)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    const auto byCpu = rankedBy(minute->processes, TopBy::Cpu);
    ASSERT_EQ(byCpu.size(), 2U);
    EXPECT_EQ(byCpu[0].key.pid, 10);
    // 2 ticks of its own and 1400 of its reaped children make 1402, which puts the parent ahead of
    // process 20 with its 200 ticks.
    EXPECT_DOUBLE_EQ(byCpu[0].cpuSeconds, 14.02);
}

TEST(TopAggregator, AChildSeenBeforeItWasReapedIsNotCountedAgainInItsParent) {
    // The child used 3 s while read, and 1 s more before it ended; its parent then reaped it.
    auto child = [](std::uint64_t ticks) {
        ProcessUsage c = usage(20, 1, ticks);
        // The parent's pid is what links a vanished child to the process whose child time grows
        // when it is reaped.
        c.parentPid = 10;
        return c;
    };
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1, 0), child(0)}},
                                   {11, {usage(10, 1, 0), child(300)}},
                                   {21, {usage(10, 1, 0, 0, 400)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    EXPECT_DOUBLE_EQ(find(*minute, {20, 1})->cpuSeconds, 3.0);
    // The parent's child time grew by 400 ticks, of which 300 were already counted under the
    // child; the 100 left over are its own to show.
    EXPECT_DOUBLE_EQ(find(*minute, {10, 1})->cpuSeconds, 1.0);
}

TEST(TopAggregator, AGrandchildSeenBeforeItsParentEndedIsNotCountedAgainInTheGrandparent) {
    // 10 runs a driver (20) that waits for a compiler (30); both end, 10 reaps the driver.
    auto child = [](pid_t pid, pid_t parent, std::uint64_t ticks, std::uint64_t childTicks = 0) {
        ProcessUsage c = usage(pid, 1, ticks, 0, childTicks);
        c.parentPid = parent;
        return c;
    };
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1, 0), child(20, 10, 0), child(30, 20, 0)}},
                                   {11, {usage(10, 1, 0), child(20, 10, 10), child(30, 20, 500)}},
                                   {21, {usage(10, 1, 0, 0, 10 + 10 + 600)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    EXPECT_DOUBLE_EQ(find(*minute, {30, 1})->cpuSeconds, 5.0);
    EXPECT_DOUBLE_EQ(find(*minute, {20, 1})->cpuSeconds, 0.1);
    // What the two did after the last reading: 0.1 s of the driver, 1 s of the compiler.
    EXPECT_DOUBLE_EQ(find(*minute, {10, 1})->cpuSeconds, 1.1);
}

TEST(TopAggregator, AnOrphanSeenBeforeItEndedIsNotCountedAgainInInit) {
    // 30 was 20's child; 20 ended, and init reaped 30 when it ended in turn.
    ProcessUsage orphan = usage(30, 1, 0);
    // Process 20 is in none of the readings, so the chain of parents breaks off at once and the
    // 500 ticks already seen must be taken off init's child time: 600 - 500 leaves 1 s.
    orphan.parentPid = 20;
    TopAggregator top(kTicks);
    auto later = orphan;
    later.cpuTicks = 500;
    const auto minute = feed(top, {{1, {usage(1, 1, 0), usage(10, 1, 0), orphan}},
                                   {11, {usage(1, 1, 0), usage(10, 1, 0), later}},
                                   {21, {usage(1, 1, 0, 0, 600), usage(10, 1, 0)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    EXPECT_DOUBLE_EQ(find(*minute, {30, 1})->cpuSeconds, 5.0);
    EXPECT_DOUBLE_EQ(find(*minute, {1, 1})->cpuSeconds, 1.0);
}

TEST(TopAggregator, AProcessThatEndsMidMinuteKeepsWhatItUsed) {
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1, 0, 1 << 20, 0, 0), usage(20, 1, 0)}},
                                   {11, {usage(10, 1, 800, 9 << 20, 0, 5000), usage(20, 1, 10)}},
                                   {21, {usage(20, 1, 20)}},
                                   {61, {usage(20, 1, 30)}}});
    ASSERT_TRUE(minute);
    // Process 10 is missing from the reading at 21 s on, yet its 800 ticks, its disk bytes and its
    // highest resident size stay in the minute.
    const TopProcess* ended = find(*minute, {10, 1});
    ASSERT_TRUE(ended);
    EXPECT_DOUBLE_EQ(ended->cpuSeconds, 8.0);
    EXPECT_EQ(ended->peakResidentBytes, 9U << 20);
    EXPECT_EQ(ended->ioBytes, 5000U);
    EXPECT_EQ(ended->commandLine, "/bin/p10");
}

TEST(TopAggregator, AProcessStartedBetweenReadingsCountsAllItsTimeButNothingBeforeTheFirstReading) {
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, {usage(10, 1, 5000)}},
                                   {11, {usage(10, 1, 5000), usage(30, 9, 250, 0, 0, 777)}},
                                   {61, {}}});
    ASSERT_TRUE(minute);
    // The very first reading is only a baseline: the 5000 ticks were used at some unknown earlier
    // time. With nothing used since, the process is not listed at all.
    EXPECT_EQ(find(*minute, {10, 1}), nullptr);
    // Process 30 first shows up in a later reading, so it started in between and its whole totals
    // of 250 ticks and 777 bytes belong to this minute.
    EXPECT_DOUBLE_EQ(find(*minute, {30, 9})->cpuSeconds, 2.5);
    EXPECT_EQ(find(*minute, {30, 9})->ioBytes, 777U);
}

TEST(TopAggregator, KeepsTheTopFiveByEachMeasure) {
    // Processes 1-8 lead by CPU in that order, 11-18 by memory, 21-28 by disk bytes.
    std::vector<ProcessUsage> before;
    std::vector<ProcessUsage> after;
    for (pid_t i = 1; i <= 8; ++i) {
        before.push_back(usage(i, 1, 0));
        // The amounts fall as i rises, from 99 down to 92, so the expected order in each group is
        // simply ascending pid.
        after.push_back(usage(i, 1, static_cast<std::uint64_t>(100 - i)));
        before.push_back(usage(10 + i, 1, 0, 0, 0, 0));
        after.push_back(usage(10 + i, 1, 0, static_cast<std::uint64_t>(100 - i) << 20, 0, 0));
        before.push_back(usage(20 + i, 1, 0, 0, 0, 0));
        after.push_back(usage(20 + i, 1, 0, 0, 0, static_cast<std::uint64_t>(100 - i)));
    }
    TopAggregator top(kTicks);
    const auto minute = feed(top, {{1, before}, {11, after}, {61, {}}});
    ASSERT_TRUE(minute);
    // The three groups do not overlap, so five leaders from each make 15; a process that leads by
    // one measure is kept even if it is zero by the others.
    EXPECT_EQ(minute->processes.size(), 15U);
    const std::vector<std::pair<TopBy, pid_t>> leaders{
        {TopBy::Cpu, 1}, {TopBy::Memory, 11}, {TopBy::Io, 21}};
    for (const auto& [by, first] : leaders) {
        const auto ranked = rankedBy(minute->processes, by);
        ASSERT_EQ(ranked.size(), 5U);
        for (int i = 0; i < 5; ++i) {
            // The pair names the group's first pid; rank i must be that pid plus i.
            EXPECT_EQ(ranked[static_cast<std::size_t>(i)].key.pid, first + i);
        }
    }
}

TEST(TopAggregator, AClockSetBackClosesTheMinuteAndFinishClosesTheLast) {
    TopAggregator top(kTicks);
    // Both readings fall in the same minute, so nothing is closed yet and the result can be
    // ignored.
    feed(top, {{1, {usage(10, 1, 0)}}, {11, {usage(10, 1, 100)}}});
    auto closed = top.add(utc(kMinute0 - hours(1)), {usage(10, 1, 200)});
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->start.time, kMinute0);
    const auto last = top.finish();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->start.time, kMinute0 - hours(1));
    // The step from 100 to 200 ticks goes to the minute of the reading that closed the earlier
    // one, so it is not lost when the clock goes back.
    EXPECT_DOUBLE_EQ(last->processes.at(0).cpuSeconds, 1.0);
    // With no minute left open, a second call has nothing to return.
    EXPECT_FALSE(top.finish());
}

// The start time is 1 for all, so entries with equal pids are the same process even when their
// names differ.
TopProcess used(pid_t pid, std::string name, double cpu, std::uint64_t peak, std::uint64_t io) {
    return {.key = {pid, 1},
            .name = std::move(name),
            .user = "ada",
            .commandLine = {},
            .cpuSeconds = cpu,
            .peakResidentBytes = peak,
            .ioBytes = io};
}

TEST(TopAggregator, SumsARangeByProcess) {
    const std::vector<TopMinute> range{
        {.start = utc(kMinute0), .processes = {used(1, "a", 3, 10, 5)}},
        {.start = utc(kMinute0 + minutes(1)),
         .processes = {used(1, "a2", 4, 7, 6), used(2, "b", 5, 0, 0)}}};
    const auto sums = rankedBy(summedByProcess(range), TopBy::Cpu);
    ASSERT_EQ(sums.size(), 2U);
    // Process 1 changed its name between the minutes, and the later name is kept. CPU time adds up
    // to 3 + 4 and disk bytes to 5 + 6, but the memory peak is the larger of 10 and 7, since peaks
    // do not add up over time.
    EXPECT_EQ(sums[0].name, "a2");
    EXPECT_DOUBLE_EQ(sums[0].cpuSeconds, 7);
    EXPECT_EQ(sums[0].peakResidentBytes, 10U);
    EXPECT_EQ(sums[0].ioBytes, 11U);
}

}  // namespace
}  // namespace telvix::history
