#include "monitor/sampling.h"

#include <gtest/gtest.h>

#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

TEST(NetRates, MeasureFromTheLastGoodTotals) {
    struct Step {
        std::optional<NetTotals> totals;  // {sent, received}; none is a failed reading
        std::chrono::milliseconds at;
        double up, down;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first reading has no rates",
         {{NetTotals{1000, 5000}, 0ms, 0, 0}, {NetTotals{1500, 6000}, 500ms, 1000, 2000}}},
        {"a failed reading is spanned by the next",
         {{NetTotals{1000, 5000}, 0ms, 0, 0},
          {std::nullopt, 500ms, 0, 0},
          {NetTotals{2000, 8000}, 1000ms, 1000, 3000}}},
        {"failures before any good reading",
         {{std::nullopt, 0ms, 0, 0},
          {NetTotals{1000, 5000}, 500ms, 0, 0},
          {NetTotals{1000, 5500}, 1000ms, 0, 1000}}},
        {"a fallen total gives 0 in its direction and becomes the baseline",
         {{NetTotals{1000, 5000}, 0ms, 0, 0},
          {NetTotals{1500, 3000}, 500ms, 1000, 0},
          {NetTotals{2000, 4000}, 1000ms, 1000, 2000}}},
        {"both totals fall when an interface goes away",
         {{NetTotals{9000, 9000}, 0ms, 0, 0},
          {NetTotals{100, 200}, 500ms, 0, 0},
          {NetTotals{600, 700}, 1000ms, 1000, 1000}}},
        {"no time between readings",
         {{NetTotals{1000, 5000}, 0ms, 0, 0},
          {NetTotals{2000, 6000}, 0ms, 0, 0},
          {NetTotals{2500, 6500}, 500ms, 1000, 1000}}},
    };
    const std::chrono::steady_clock::time_point origin{1h};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetRates rates;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& step = c.steps[i];
            const auto got = rates.update(step.totals, origin + step.at);
            EXPECT_DOUBLE_EQ(got.up, step.up);
            EXPECT_DOUBLE_EQ(got.down, step.down);
        }
    }
}

TEST(SampleOnce, FailedReadsGiveZeroAndGoodOnesTheirValues) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    NetRates rates;
    DiskSampler disks(root.path(), root.path());
    root.showFixture("typical_later");
    const auto before = std::chrono::system_clock::now();
    const auto good = sampleOnce(reader, rates, disks);
    EXPECT_DOUBLE_EQ(good.CPU, 395.0 / 800 * 100);
    EXPECT_EQ(good.PerCore, (std::vector<double>{37.5, 10, 100, 50}));  // the same read
    EXPECT_DOUBLE_EQ(good.RAM, 2209544.0 / 16318604 * 100);
    EXPECT_EQ(good.NetUpBps, 0);
    EXPECT_EQ(good.NetDownBps, 0);
    EXPECT_GE(good.TS.time, before);
    EXPECT_LE(good.TS.time, std::chrono::system_clock::now());

    root.showFixture("garbage");
    const auto failed = sampleOnce(reader, rates, disks);
    EXPECT_EQ(failed.CPU, 0);
    EXPECT_TRUE(failed.PerCore.empty());
    EXPECT_EQ(failed.RAM, 0);
    EXPECT_EQ(failed.NetUpBps, 0);
    EXPECT_EQ(failed.NetDownBps, 0);
    EXPECT_FALSE(failed.TS.isZero());
}

TEST(SampleOnce, DiskRatesAreTheSumOverThePhysicalDisksSinceTheBaseline) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    NetRates rates;
    ProcRoot diskRoot;
    diskRoot.showFixture("../disks/typical");
    DiskSampler sampler(diskRoot.path() / "proc", diskRoot.path() / "sys");
    takeBaseline(reader, rates, sampler);
    // sda read 2048 and wrote 4096 sectors; nvme0n1 was reset and sdb is new, so they add 0
    // however large their counters; loop0's 9599 sectors are the bytes of a file on a disk.
    diskRoot.showFixture("../disks/later");
    const auto first = sampleOnce(reader, rates, sampler);
    EXPECT_GT(first.valueOr0(Metric::DiskRead), 0);
    EXPECT_DOUBLE_EQ(first.valueOr0(Metric::DiskWrite), 2 * first.valueOr0(Metric::DiskRead));
    const auto still = sampleOnce(reader, rates, sampler);
    EXPECT_EQ(still.valueOr0(Metric::DiskRead), 0);
    EXPECT_EQ(still.valueOr0(Metric::DiskWrite), 0);
}

}  // namespace
}  // namespace telvix::monitor
