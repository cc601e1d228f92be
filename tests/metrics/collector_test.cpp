/*
 * Checks that a Collector turns proc and sys trees into readings, with fixture files in place of
 * the running machine's. CPU shares need two looks at the counters, so the first is taken when the
 * collector is built. Temperatures come from a source that can be passed in, here one with fixed
 * answers that can count its reads.
 */
#include "metrics/collector.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../monitor/proc_root.h"

namespace telvix::metrics {
namespace {

const std::filesystem::path kMachine = std::filesystem::path(TELVIX_FIXTURES) / "metrics/machine";

sensors::Temperature sensor(const char* chip, const char* label, std::optional<double> current) {
    sensors::Temperature t;
    t.chip = chip;
    t.label = label;
    t.current = current;
    return t;
}

// One of the three sensors has no value and one is below zero. The counter is not owned and must
// outlive the source; null turns counting off.
class FixedTemperatures final : public sensors::TemperatureSource {
public:
    explicit FixedTemperatures(int* reads = nullptr) : m_reads(reads) {}

    std::expected<std::vector<sensors::Temperature>, common::Error> read() override {
        if (m_reads) {
            ++*m_reads;
        }
        return std::vector<sensors::Temperature>{
            sensor("coretemp-isa-0000", "Package id 0", 47.5),
            sensor("nvme-pci-0100", "Composite", std::nullopt),
            sensor("acpitz-acpi-0", "temp1", -3),
        };
    }

private:
    int* m_reads;
};

TEST(Collector, GivesCpuSharesAsRatiosOfTheTimeSinceThePreviousCollect) {
    monitor::ProcRoot root;
    root.showFixture("typical");
    Collector collector(root.path(), kMachine / "sys");
    // Must come after the constructor, which has read the earlier counters. Switched before it,
    // both looks would see the same ticks.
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
    // The sys tree is the one the other tests read, so the garbage is confined to proc. Such
    // values come out empty; collect itself has no error to return.
    Collector collector(root.path(), kMachine / "sys");
    const Readings readings = collector.collect();
    EXPECT_FALSE(readings.cpuBusyRatio);
    EXPECT_TRUE(readings.coreBusyRatios.empty());
    EXPECT_FALSE(readings.memory);
    EXPECT_FALSE(readings.swap);
    EXPECT_TRUE(readings.interfaces.empty());
    EXPECT_TRUE(readings.disks.empty());
    EXPECT_TRUE(readings.temperatures.empty());
}

TEST(Collector, GivesMemoryInterfacesDisksAndTemperaturesInBaseUnits) {
    Collector collector(kMachine / "proc", kMachine / "sys", std::make_unique<FixedTemperatures>());
    const Readings r = collector.collect();
    // MemTotal - MemFree - Buffers - Cached - SReclaimable, and SwapTotal - SwapFree, in kB.
    ASSERT_TRUE(r.memory);
    // The braces widen the number before it is multiplied: 16318604 * 1024 is about 16.7 billion,
    // too much for a 32-bit int.
    EXPECT_EQ(r.memory->totalBytes, std::uint64_t{16318604} * 1024);
    // The difference is 2209544 kB.
    EXPECT_EQ(r.memory->usedBytes,
              std::uint64_t{16318604 - 9204412 - 381220 - 4212876 - 310552} * 1024);
    ASSERT_TRUE(r.swap);
    EXPECT_EQ(r.swap->totalBytes, std::uint64_t{2097148} * 1024);
    EXPECT_EQ(r.swap->usedBytes, 1024u * 1024);
    // Every interface in the kernel's order, loopback too: its counters are real, whatever a
    // panel leaves out.
    ASSERT_EQ(r.interfaces.size(), 2u);
    EXPECT_EQ(r.interfaces[0].name, "lo");
    EXPECT_EQ(r.interfaces[1].name, "eth0");
    EXPECT_EQ(r.interfaces[1].received, 7340032u);
    EXPECT_EQ(r.interfaces[1].sent, 524288u);
    // The physical disk only, not its partition or the loop device; sectors of 512 bytes.
    ASSERT_EQ(r.disks.size(), 1u);
    EXPECT_EQ(r.disks[0].device, "sda");
    EXPECT_EQ(r.disks[0].readBytes, 20000u * 512);
    EXPECT_EQ(r.disks[0].writtenBytes, 40000u * 512);
    // An input that does not read is left out.
    ASSERT_EQ(r.temperatures.size(), 2u);
    EXPECT_EQ(r.temperatures[0].label, "Package id 0");
    EXPECT_DOUBLE_EQ(r.temperatures[0].celsius, 47.5);
    // A reading below zero is kept. It moves up to index 1 because the sensor before it had no
    // value.
    EXPECT_DOUBLE_EQ(r.temperatures[1].celsius, -3);
}

TEST(Collector, ReadsTheSensorsOnEveryFourthCollectAndKeepsTheirReadingsBetween) {
    int reads = 0;
    Collector collector(kMachine / "proc", kMachine / "sys",
                        std::make_unique<FixedTemperatures>(&reads));
    for (int collect = 1; collect <= 5; ++collect) {
        SCOPED_TRACE(collect);
        EXPECT_EQ(collector.collect().temperatures.size(), 2u);
    }
    // Five collects made two reads, so at least three of them returned kept readings, and the size
    // check in the loop shows that these were not empty.
    EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace telvix::metrics
