/*
 * Pins how hottestCpu picks one value from a list of readings and which chip prefixes isCpuChip
 * accepts.
 */
#include "sensors/temperatures.h"

#include <gtest/gtest.h>

namespace telvix::sensors {
namespace {

TEST(HottestCpu, TakesTheHighestReadingOfAProcessorChipOnly) {
    const std::vector<Temperature> readings = {
        {"coretemp-isa-0000", "Package id 0", 61.0, 100.0, 100.0, true},
        {"coretemp-isa-0000", "Core 1", 64.5, 100.0, 100.0, true},
        {"coretemp-isa-0000", "Core 2", std::nullopt, 100.0, 100.0, true},
        {"nvme-pci-0100", "Composite", 80.0, 81.0, 84.0, false},
    };
    // Core 1 wins with 64.5: the nvme reading of 80.0 is higher but not flagged as a processor's.
    EXPECT_EQ(hottestCpu(readings), 64.5);
    // One reading has no value and the other is no processor's, so nothing remains.
    EXPECT_EQ(hottestCpu({readings[2], readings[3]}), std::nullopt);
    EXPECT_EQ(hottestCpu({}), std::nullopt);
}

TEST(IsCpuChip, KnowsTheProcessorDriversByName) {
    for (const char* prefix : {"coretemp", "k10temp", "zenpower", "cpu_thermal"}) {
        EXPECT_TRUE(isCpuChip(prefix)) << prefix;
    }
    // "coretemp2" shows that the whole name must match, not just its beginning.
    for (const char* prefix : {"acpitz", "nvme", "amdgpu", "coretemp2", ""}) {
        EXPECT_FALSE(isCpuChip(prefix)) << prefix;
    }
}

}  // namespace
}  // namespace telvix::sensors
