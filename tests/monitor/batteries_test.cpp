/*
 * Checks how battery readings, and the totals in the metric values, are derived from the files
 * under class/power_supply. Ready folders supply some cases; the others write small file sets with
 * battery() and ProcRoot. Single cases go through readOnce() and its new reader, while the
 * smoothing test keeps one reader, since the smoothed rate and the last reading carry over between
 * its calls. Time points are passed in, so no test has to wait.
 */
#include "monitor/batteries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "monitor/sampler.h"
#include "monitor/stats.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "power_supply";

struct Read {
    MetricValues values;
    Devices devices;
};

// A new reader for each call keeps any smoothed rate or held reading of an earlier call out of the
// result.
Read readOnce(const std::filesystem::path& sysRoot) {
    BatteryReader reader(sysRoot);
    Read read;
    const auto t0 = MetricReader::Clock::now();
    reader.baseline(t0);
    reader.read(read.values, read.devices, t0 + 500ms);
    return read;
}

// Energy counted, its capacity file garbage, no power_now: the power is current times voltage,
// the mouse's battery and the mains adapter are left out.
TEST(BatteryReader, ADischargingBatteryGivesItsChargeTimeToEmptyAndHealth) {
    const Read read = readOnce(fixtures / "discharging");
    ASSERT_EQ(read.devices.batteries.size(), 1U);
    const BatteryReading& battery = read.devices.batteries.front();
    EXPECT_EQ(battery.name, "BAT0");
    EXPECT_EQ(battery.status, BatteryStatus::Discharging);
    // value_or(-1) turns a missing value into a plain failure, as no expected value is negative.
    // The figures hang together: 9 W for 4.5 hours is 40.5 Wh, which is 81% of a full 50 Wh.
    EXPECT_DOUBLE_EQ(battery.chargePct.value_or(-1), 81);
    EXPECT_DOUBLE_EQ(battery.powerW.value_or(-1), 9);
    EXPECT_DOUBLE_EQ(battery.secondsToEmpty.value_or(-1), 4.5 * 3600);
    EXPECT_FALSE(battery.secondsToFull);
    EXPECT_DOUBLE_EQ(battery.healthPct.value_or(-1), 100.0 * 50 / 57);
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryCharge].value_or(-1), 81);
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryPower].value_or(-1), 9);
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryTimeToEmpty].value_or(-1), 4.5 * 3600);
    EXPECT_FALSE(read.values[Metric::BatteryTimeToFull]);
}

// Charge counted in µAh with a signed current, no design file: no health; the empty bay is
// left out.
TEST(BatteryReader, AChargingBatteryGivesItsTimeToFullAndNoHealthWithoutItsDesign) {
    const Read read = readOnce(fixtures / "charging");
    ASSERT_EQ(read.devices.batteries.size(), 1U);
    const BatteryReading& battery = read.devices.batteries.front();
    EXPECT_EQ(battery.status, BatteryStatus::Charging);
    EXPECT_DOUBLE_EQ(battery.chargePct.value_or(-1), 50);
    EXPECT_DOUBLE_EQ(battery.powerW.value_or(-1), 12.5);
    EXPECT_DOUBLE_EQ(battery.secondsToFull.value_or(-1), 2 * 3600);
    EXPECT_FALSE(battery.secondsToEmpty);
    EXPECT_FALSE(battery.healthPct);
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryTimeToFull].value_or(-1), 2 * 3600);
    EXPECT_FALSE(read.values[Metric::BatteryTimeToEmpty]);
}

TEST(BatteryReader, MainsAloneOrNoPowerSupplyFolderGivesNothing) {
    // A missing folder has to look the same as a mains adapter alone: devices is there with an
    // empty battery list, and the metrics are unset rather than zero.
    for (const auto& root : {fixtures / "ac_only", fixtures / "no-such-root"}) {
        SCOPED_TRACE(root.string());
        Sampler sampler({fixtures / "no-such-proc", root});
        const auto t0 = Sampler::Clock::now();
        sampler.baseline(t0);
        const Stats sample = sampler.sample(t0 + 1s, {});
        ASSERT_TRUE(sample.devices);
        EXPECT_TRUE(sample.devices->batteries.empty());
        for (const Metric m : {Metric::BatteryCharge, Metric::BatteryPower,
                               Metric::BatteryTimeToEmpty, Metric::BatteryTimeToFull}) {
            EXPECT_FALSE(sample.values[m]) << defOf(m).key;
        }
    }
}

// Values are strings so that cases can pass garbage. Amounts are in µW and µWh: the default is 30
// Wh of 60, or 50%, which lasts 3 hours at 10000000 µW (10 W).
std::map<std::string, std::string> battery(const char* status, const char* powerUw,
                                           const char* energyUwh = "30000000") {
    return {{"class/power_supply/BAT0/type", "Battery\n"},
            {"class/power_supply/BAT0/status", std::string(status) + "\n"},
            {"class/power_supply/BAT0/energy_now", std::string(energyUwh) + "\n"},
            {"class/power_supply/BAT0/energy_full", "60000000\n"},
            {"class/power_supply/BAT0/power_now", std::string(powerUw) + "\n"}};
}

// The power jumps from 10 W to 20 W: the time left follows by the smoothing's share of the
// jump, not at once; a change of direction starts afresh from the new rate. The files are read
// once a period; the samples between take that reading.
TEST(BatteryReader, TheTimeLeftFollowsAJumpOfPowerSmoothly) {
    ProcRoot root;
    BatteryReader reader(root.path());
    const auto t0 = MetricReader::Clock::now();
    const auto readAt = [&](MetricReader::Clock::time_point at) {
        Read read;
        reader.read(read.values, read.devices, at);
        return read;
    };
    root.showFiles(battery("Discharging", "10000000"));
    // The first reading has nothing to be smoothed against and takes the raw rate: 30 Wh over 10
    // W.
    EXPECT_DOUBLE_EQ(readAt(t0).values[Metric::BatteryTimeToEmpty].value_or(-1), 3 * 3600);

    root.showFiles(battery("Discharging", "20000000"));
    // One millisecond short of the period, the changed files must not show yet.
    const Read between = readAt(t0 + kBatteryPeriod - 1ms);
    EXPECT_DOUBLE_EQ(between.values[Metric::BatteryTimeToEmpty].value_or(-1), 3 * 3600);
    EXPECT_DOUBLE_EQ(between.devices.batteries.front().powerW.value_or(-1), 10);

    // The share of the jump taken after 5 s with a time constant of 15 s, about 0.28. The smoothed
    // rate is then about 12.8 W and the time left about 2.34 hours, not yet 1.5. The formula fits
    // only while kBatteryPeriod is 5 s.
    const double weight = 1 - std::exp(-5.0 / 15);
    const Read later = readAt(t0 + kBatteryPeriod);
    EXPECT_DOUBLE_EQ(later.devices.batteries.front().powerW.value_or(-1), 20);
    EXPECT_NEAR(later.values[Metric::BatteryTimeToEmpty].value_or(-1),
                30.0 / (10 + 10 * weight) * 3600, 1e-6);
    // A single reading covers almost ten minutes here, so the weight has to grow with the time
    // elapsed. A fixed share per reading would leave the rate near 14.9 W instead of 20 W.
    const double longAfter = readAt(t0 + 10min).values[Metric::BatteryTimeToEmpty].value_or(-1);
    EXPECT_NEAR(longAfter, 1.5 * 3600, 1);

    root.showFiles(battery("Charging", "5000000"));
    // The 30 Wh still to fill at 5 W take 6 hours; any share of the former 20 W would shorten
    // that.
    EXPECT_DOUBLE_EQ(
        readAt(t0 + 10min + kBatteryPeriod).values[Metric::BatteryTimeToFull].value_or(-1),
        30.0 / 5 * 3600);
}

// Two batteries taking turns: the time left is all the energy that remains over the power of
// the one in use; a battery counting charge instead of energy leaves the sum out.
TEST(BatteryReader, BatteriesTogetherCountAllThatRemains) {
    ProcRoot root;
    auto files = battery("Discharging", "10000000");
    files.insert({{"class/power_supply/BAT1/type", "Battery\n"},
                  {"class/power_supply/BAT1/status", "Unknown\n"},
                  {"class/power_supply/BAT1/energy_now", "20000000\n"},
                  {"class/power_supply/BAT1/energy_full", "40000000\n"}});
    root.showFiles(files);
    Read read = readOnce(root.path());
    ASSERT_EQ(read.devices.batteries.size(), 2U);
    EXPECT_EQ(read.devices.batteries[1].name, "BAT1");
    // 30 + 20 Wh of 60 + 40 Wh is 50%, and 50 Wh at BAT0's 10 W last 5 hours. BAT1 has no power
    // file and adds energy only.
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryCharge].value_or(-1), 50);
    EXPECT_DOUBLE_EQ(read.values[Metric::BatteryTimeToEmpty].value_or(-1), 5 * 3600);
    EXPECT_DOUBLE_EQ(read.devices.batteries[0].secondsToEmpty.value_or(-1), 3 * 3600);

    // BAT1 now counts µAh, which cannot be added to µWh. Each battery is half full by itself, yet
    // no total may be given.
    files.erase("class/power_supply/BAT1/energy_now");
    files.erase("class/power_supply/BAT1/energy_full");
    files.insert({{"class/power_supply/BAT1/charge_now", "2000000\n"},
                  {"class/power_supply/BAT1/charge_full", "4000000\n"}});
    root.showFiles(files);
    read = readOnce(root.path());
    EXPECT_FALSE(read.values[Metric::BatteryCharge]);
    EXPECT_FALSE(read.values[Metric::BatteryTimeToEmpty]);
}

TEST(BatteryReader, FullOrAtRestGivesNoTimeAndGarbageGivesNoValue) {
    // "Not charging" comes with a rate of 1 W and still gets no time, so a rate alone is not
    // enough. A rate of zero must not be divided by, and 12.5 counts as garbage rather than as 12.
    // A garbage amount takes the charge with it; a garbage rate does not.
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        bool time;
        bool charge;
    } cases[] = {
        {"full", battery("Full", "0", "60000000"), false, true},
        {"not charging", battery("Not charging", "1000000"), false, true},
        {"no rate", battery("Discharging", "0"), false, true},
        {"rate garbage", battery("Discharging", "12.5"), false, true},
        {"amount garbage", battery("Discharging", "1000000", "-"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcRoot root;
        root.showFiles(c.files);
        const Read read = readOnce(root.path());
        // Garbage takes away values, not the battery, which stays listed.
        ASSERT_EQ(read.devices.batteries.size(), 1U);
        EXPECT_EQ(read.values[Metric::BatteryTimeToEmpty].has_value(), c.time);
        EXPECT_EQ(read.values[Metric::BatteryTimeToFull].has_value(), c.time);
        EXPECT_EQ(read.values[Metric::BatteryCharge].has_value(), c.charge);
    }
}

}  // namespace
}  // namespace telvix::monitor
