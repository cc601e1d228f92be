/*
 * Feeds known counter readings to the rate arithmetic and to the sampler, and compares the results
 * with figures worked out by hand. The sampler tests put one fixture tree in place, build the
 * sampler or call its baseline, then swap the tree and sample, so a rate comes from a known
 * difference over a known interval. The order of those calls therefore matters: a tree swapped too
 * early would leave no difference to measure. Time points are passed in instead of slept through,
 * which keeps the intervals exact.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "monitor/sampler.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

TEST(NetRates, MeasureFromTheLastGoodTotals) {
    // One call of update and the rates it has to return, in units per second. The steps of a case
    // run against the same object, so a step's rates depend on those before it.
    struct Step {
        std::optional<NetTotals> totals;  // {sent, received}; none is a failed reading
        std::chrono::milliseconds at;
        double up, down;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A rate is the rise since the baseline divided by the seconds since then: 1000 to 1500 sent
    // over 0.5 s gives 1000. After a failed reading the baseline stays, so 5000 to 8000 received
    // over the full 1 s gives 3000. A reading with no time since the last gives 0 but does become
    // the baseline: 2500 is measured against 2000, not 1000, and gives 1000 over 0.5 s.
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
    // A fixed origin does instead of the clock, as the rates depend on the differences between
    // time points.
    const std::chrono::steady_clock::time_point origin{1h};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that no baseline carries over from the case before.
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

const std::filesystem::path kMachine = std::filesystem::path(TELVIX_FIXTURES) / "metrics/machine";

TEST(Sampler, FailedReadsGiveZeroAndGoodOnesTheirValues) {
    ProcRoot root;
    root.showFixture("typical");
    // No baseline call follows here, so the earlier tree has to be in place before the sampler is
    // built.
    Sampler sampler({root.path(), root.path()});
    root.showFixture("typical_later");
    const auto ts = common::Timestamp::now();
    const auto good = sampler.sample(Sampler::Clock::now(), ts);
    // 395 of 800 ticks were busy, 49.375 percent; the four cores below average to the same figure,
    // (37.5 + 10 + 100 + 50) / 4.
    EXPECT_DOUBLE_EQ(good.CPU, 395.0 / 800 * 100);
    EXPECT_EQ(good.values[Metric::Cpu], good.CPU);
    EXPECT_EQ(good.PerCore, (std::vector<double>{37.5, 10, 100, 50}));  // the same read
    EXPECT_DOUBLE_EQ(good.RAM, 2209544.0 / 16318604 * 100);
    // The fallback of -1 turns a missing swap value into a failed comparison, since no percentage
    // is negative.
    EXPECT_DOUBLE_EQ(good.values[Metric::Swap].value_or(-1), 100.0 * 1024 / 2097148);
    EXPECT_EQ(good.NetUpBps, 0);
    EXPECT_EQ(good.NetDownBps, 0);
    EXPECT_EQ(good.TS, ts);
    EXPECT_FALSE(good.values[Metric::Temperature]);  // no slot

    // The same sampler has just returned good values, so the zeros below also show that old ones
    // are not repeated when a read fails.
    root.showFixture("garbage");
    const auto failed = sampler.sample(Sampler::Clock::now(), common::Timestamp::now());
    EXPECT_EQ(failed.CPU, 0);
    // The plain field reads 0 for a failed read, while the metric is empty, which tells an unread
    // processor from an idle one.
    EXPECT_FALSE(failed.values[Metric::Cpu]);
    EXPECT_TRUE(failed.PerCore.empty());
    EXPECT_EQ(failed.RAM, 0);
    EXPECT_FALSE(failed.values[Metric::Swap]);
    EXPECT_EQ(failed.NetUpBps, 0);
    EXPECT_EQ(failed.NetDownBps, 0);
    ASSERT_TRUE(failed.devices);
    EXPECT_FALSE(failed.devices->memory);
    EXPECT_TRUE(failed.devices->interfaces.empty());
    EXPECT_TRUE(failed.devices->disks.empty());
}

TEST(Sampler, OneReadingGivesTheTotalsAndTheTablesOverTheSameInterval) {
    ProcRoot root;
    root.showFixture("lo_eth0");
    Sampler sampler({root.path(), root.path()});
    const auto t0 = Sampler::Clock::now();
    // Fixes the counters of the first tree at t0, so the sample below covers exactly 500 ms.
    sampler.baseline(t0);
    root.showFixture("lo_eth0_later");
    const auto sample = sampler.sample(t0 + 500ms, {});
    ASSERT_TRUE(sample.devices);
    const auto& interfaces = sample.devices->interfaces;
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].name, "lo");  // the kernel's order
    double up = 0;
    double down = 0;
    // Adds up the rows that are not local, which is what the totals must equal if both come from
    // one reading and one interval.
    for (const auto& i : interfaces) {
        if (!i.local) {
            up += i.upBps;
            down += i.downBps;
        }
    }
    EXPECT_DOUBLE_EQ(sample.NetUpBps, up);
    EXPECT_DOUBLE_EQ(sample.NetDownBps, down);
    // Only loopback moved: its row shows it, the totals leave it out.
    EXPECT_DOUBLE_EQ(interfaces[0].downBps, 5000000 / 0.5);
    EXPECT_EQ(sample.NetDownBps, 0);
}

TEST(Sampler, MemoryDiskAndTemperatureTablesComeWithTheirTotals) {
    // Declared before the sampler, which is given its address, and so destroyed after it.
    SensorSlot slot;
    const auto t0 = Sampler::Clock::now();
    // The warmest sensor, at 71, is not a processor's: it belongs in the table but must not become
    // the temperature metric.
    slot.store({{.chip = "acpitz-acpi-0", .label = "temp1", .celsius = 71, .cpu = false},
                {.chip = "coretemp-isa-0000", .label = "Core 0", .celsius = 47.5, .cpu = true},
                {.chip = "coretemp-isa-0000", .label = "Core 1", .celsius = 52, .cpu = true}},
               t0,
               {{"nct6798-isa-0290", "CPU fan", SensorKind::Fan, 870},
                {"nct6798-isa-0290", "Vcore", SensorKind::Voltage, 1.024},
                {"nct6798-isa-0290", "fan2", SensorKind::Fan, 1200}});
    Sampler sampler({kMachine / "proc", kMachine / "sys"}, &slot);
    const auto sample = sampler.sample(t0 + 1s, {});
    ASSERT_TRUE(sample.devices);
    ASSERT_TRUE(sample.devices->memory);
    // The kernel gives memory in units of 1024 bytes; the table holds bytes.
    EXPECT_EQ(sample.devices->memory->memTotal, std::uint64_t{16318604} * 1024);
    ASSERT_EQ(sample.devices->disks.size(), 1u);  // sda; loop0 carries another disk's bytes
    EXPECT_EQ(sample.devices->disks[0].name, "sda");
    EXPECT_EQ(sample.devices->temperatures.size(), 3u);
    EXPECT_EQ(sample.values[Metric::Temperature], 52);  // the hottest processor sensor
    EXPECT_EQ(sample.devices->sensors.size(), 3u);
    // The larger of the two fans, 870 and 1200; the voltage row is no candidate.
    EXPECT_EQ(sample.values[Metric::FastestFan], 1200);
    // A reading older than its lifetime has stopped and joins no sample.
    const auto later = sampler.sample(t0 + SensorSlot::kLifetime + 1s, {});
    EXPECT_TRUE(later.devices->temperatures.empty());
    EXPECT_FALSE(later.values[Metric::Temperature]);
    EXPECT_TRUE(later.devices->sensors.empty());
    EXPECT_FALSE(later.values[Metric::FastestFan]);
}

TEST(Sampler, DiskRatesAreTheSumOverThePhysicalDisksSinceTheBaseline) {
    ProcRoot diskRoot;
    diskRoot.showFixture("../disks/typical");
    Sampler sampler({diskRoot.path() / "proc", diskRoot.path() / "sys"});
    const auto t0 = Sampler::Clock::now();
    sampler.baseline(t0);
    // sda read 2048 and wrote 4096 sectors; nvme0n1 was reset and sdb is new, so they add 0
    // however large their counters; loop0's 9599 sectors are the bytes of a file on a disk.
    diskRoot.showFixture("../disks/later");
    const auto first = sampler.sample(t0 + 1s, {});
    EXPECT_DOUBLE_EQ(first.valueOr0(Metric::DiskRead), 2048.0 * 512);
    EXPECT_DOUBLE_EQ(first.valueOr0(Metric::DiskWrite), 4096.0 * 512);
    // The tree has not changed since the first sample, so the rates drop to 0. Were they still
    // measured from the baseline call, the read rate would be 2048 * 512 / 2 = 524288.
    const auto still = sampler.sample(t0 + 2s, {});
    EXPECT_EQ(still.valueOr0(Metric::DiskRead), 0);
    EXPECT_EQ(still.valueOr0(Metric::DiskWrite), 0);
}

}  // namespace
}  // namespace telvix::monitor
