#include "metrics/collector.h"

#include <gtest/gtest.h>

#include "../monitor/proc_root.h"

namespace telvix::metrics {
namespace {

TEST(Collector, GivesCpuSharesAsRatiosOfTheTimeSinceThePreviousCollect) {
    monitor::ProcRoot root;
    root.showFixture("typical");
    Collector collector(root.path());
    root.showFixture("typical_later");
    const Readings readings = collector.collect();
    // busy 51460 -> 51855 of total 375260 -> 376060 clock ticks
    ASSERT_TRUE(readings.cpuBusyRatio);
    EXPECT_DOUBLE_EQ(*readings.cpuBusyRatio, 395.0 / 800);
    ASSERT_EQ(readings.coreBusyRatios.size(), 4u);
    // cpu1: busy 11650 -> 11670 of total 93950 -> 94150
    EXPECT_DOUBLE_EQ(readings.coreBusyRatios[1], 20.0 / 200);
}

TEST(Collector, LeavesOutWhatCannotBeRead) {
    monitor::ProcRoot root;
    root.showFixture("garbage");
    Collector collector(root.path());
    const Readings readings = collector.collect();
    EXPECT_FALSE(readings.cpuBusyRatio);
    EXPECT_TRUE(readings.coreBusyRatios.empty());
}

}  // namespace
}  // namespace telvix::metrics
