/*
 * Checks how two successive readings become one history row, with shares as percentages and byte
 * counters as rates per second. Each test gives baseline() the first counters, then calls next()
 * with later readings and a later time. The time points are made up, so the expected rates are
 * exact.
 */
#include "app/history_rows.h"

#include <gtest/gtest.h>

namespace telvix::app {
namespace {

using namespace std::chrono_literals;
using history::Value;

TEST(HistoryRows, RecordTheWindowsSharesAndRatesOverEveryInterfaceButLoopback) {
    HistoryRows rows;
    const auto start = HistoryRows::Clock::time_point{} + 10s;
    metrics::Readings before;
    before.interfaces = {{"lo", 1'000, 1'000}, {"eth0", 5'000, 2'000}};
    before.disks = {{"sda", 4'096, 0}, {"sdb", 9'999, 9'999}};
    rows.baseline(before, start);

    metrics::Readings after;
    after.cpuBusyRatio = 0.25;
    after.memory = metrics::UsedTotal{.usedBytes = 3, .totalBytes = 4};
    // A megabyte over loopback moves nothing off the machine.
    after.interfaces = {{"lo", 1'001'000, 1'001'000}, {"eth0", 6'000, 2'500}};
    after.swap = metrics::UsedTotal{.usedBytes = 1, .totalBytes = 8};
    // sdb was replaced (its counters started over), nvme0n1 is new: neither moves the rates.
    after.disks = {{"sda", 6'144, 512}, {"sdb", 10, 10}, {"nvme0n1", 1'000'000, 1'000'000}};
    const common::Timestamp ts = common::Timestamp::local(std::chrono::system_clock::now());
    // Half a second doubles each counter difference: sda read 6,144 - 4,096 = 2,048 bytes, which
    // makes 4,096 a second, and wrote 512, which makes 1,024.
    const history::SampleRow row = rows.next(after, ts, start + 500ms);

    EXPECT_EQ(row.TS, ts);
    EXPECT_EQ(row[Value::Cpu], 25);
    EXPECT_EQ(row[Value::Ram], 75);
    EXPECT_EQ(row[Value::NetDown], 2'000);  // 1,000 bytes received in half a second
    EXPECT_EQ(row[Value::NetUp], 1'000);
    EXPECT_EQ(row[Value::Swap], 12.5);
    EXPECT_EQ(row[Value::DiskRead], 4'096);
    EXPECT_EQ(row[Value::DiskWrite], 1'024);
}

TEST(HistoryRows, ReadingsThatFailedGiveZeroAndKeepTheBaseline) {
    HistoryRows rows;
    const auto start = HistoryRows::Clock::time_point{} + 10s;
    metrics::Readings counters;
    counters.interfaces = {{"eth0", 1'000, 0}};
    rows.baseline(counters, start);
    // These readings hold no interface at all, so the rate is zero and eth0's count of 1,000 has
    // to survive. The last check then sees 3,000 - 1,000 bytes over one whole second.
    const auto failed = rows.next(metrics::Readings{}, {}, start + 500ms);
    EXPECT_EQ(failed[Value::Cpu], 0);
    EXPECT_EQ(failed[Value::Ram], 0);
    EXPECT_EQ(failed[Value::NetDown], 0);
    counters.interfaces = {{"eth0", 3'000, 0}};
    // The rate spans both periods.
    EXPECT_EQ(rows.next(counters, {}, start + 1s)[Value::NetDown], 2'000);
}

}  // namespace
}  // namespace telvix::app
