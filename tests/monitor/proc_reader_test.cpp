#include "monitor/proc_reader.h"

#include <gtest/gtest.h>

#include <string_view>

#include "proc_root.h"

namespace telvix::monitor {
namespace {

std::vector<double> values(std::optional<std::vector<double>> reading) {
    EXPECT_TRUE(reading);
    return reading.value_or(std::vector<double>{});
}

TEST(ProcReader, MeasuresCpuSinceTheReadingTakenAtConstruction) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    root.showFixture("typical_later");
    // Per CPU, busy of total ticks: 75 of 200, 20 of 200, 200 of 200, 100 of 200 (guest time
    // is inside user time and not counted again); the machine: 395 of 800.
    EXPECT_EQ(values(reader.perCpuPercent()), (std::vector<double>{37.5, 10, 100, 50}));
    const auto machine = values(reader.cpuPercent());
    ASSERT_EQ(machine.size(), 1u);
    EXPECT_DOUBLE_EQ(machine[0], 395.0 / 800 * 100);
    // Both readings became the previous ones, and nothing has moved since.
    EXPECT_EQ(values(reader.cpuPercent()), std::vector<double>{0});
    EXPECT_EQ(values(reader.perCpuPercent()), (std::vector<double>{0, 0, 0, 0}));
}

TEST(ProcReader, AChangedCpuCountFailsOnceAndBecomesThePreviousReading) {
    ProcRoot root;
    root.showFiles({{"stat",
                     "cpu  40 0 0 40 0 0 0 0\ncpu0 10 0 0 10 0 0 0 0\ncpu1 10 0 0 10 0 0 0 0\n"
                     "cpu2 10 0 0 10 0 0 0 0\ncpu3 10 0 0 10 0 0 0 0\n"}});
    ProcReader reader(root.path());
    root.showFiles(
        {{"stat", "cpu  60 0 0 60 0 0 0 0\ncpu0 30 0 0 30 0 0 0 0\ncpu1 30 0 0 30 0 0 0 0\n"}});
    EXPECT_FALSE(reader.perCpuPercent());
    root.showFiles(
        {{"stat", "cpu  90 0 0 90 0 0 0 0\ncpu0 60 0 0 30 0 0 0 0\ncpu1 30 0 0 60 0 0 0 0\n"}});
    EXPECT_EQ(values(reader.perCpuPercent()), (std::vector<double>{100, 0}));
    // The whole-machine reading is its own kind and still dates from construction.
    EXPECT_EQ(values(reader.cpuPercent()), std::vector<double>{50});
}

TEST(ProcReader, AFailedCpuReadingKeepsThePreviousOne) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    root.showFixture("garbage");
    EXPECT_FALSE(reader.cpuPercent());
    EXPECT_FALSE(reader.perCpuPercent());
    root.showFixture("typical_later");
    EXPECT_EQ(values(reader.perCpuPercent()), (std::vector<double>{37.5, 10, 100, 50}));
}

TEST(ProcReader, WithoutAReadingAtConstructionTheFirstGoodOneOnlySetsTheBaseline) {
    ProcRoot root;
    ProcReader reader(root.path());
    root.showFixture("typical");
    EXPECT_FALSE(reader.cpuPercent());
    EXPECT_FALSE(reader.perCpuPercent());
    root.showFixture("typical_later");
    EXPECT_EQ(values(reader.perCpuPercent()), (std::vector<double>{37.5, 10, 100, 50}));
}

TEST(ProcReader, MemoryUsedIsTotalLessFreeBuffersCachedAndReclaimable) {
    ProcRoot root;
    root.showFixture("typical");
    // (16318604 - 9204412 - 381220 - (4212876 + 310552)) / 16318604
    EXPECT_DOUBLE_EQ(ProcReader(root.path()).memoryUsedPercent().value_or(-1),
                     2209544.0 / 16318604 * 100);
}

TEST(ProcReader, NetTotalsCountEveryInterfaceButLoopback) {
    ProcRoot root;
    root.showFixture("typical");
    const auto totals = ProcReader(root.path()).netTotals();
    ASSERT_TRUE(totals);
    // eth0 + wlan0 + docker0, not lo; eth0's received count touches its colon.
    EXPECT_EQ(totals->received, 1234567890u + 700000u + 0u);
    EXPECT_EQ(totals->sent, 98765432u + 300000u + 1000u);
}

TEST(ProcReader, MissingEmptyGarbageAndTruncatedFilesReadAsFailures) {
    const auto show = [](ProcRoot& root, std::string_view name) {
        if (name == "missing") {
            root.showFiles({});
        } else {
            root.showFixture(name);
        }
    };
    for (const std::string_view name : {"missing", "empty", "garbage", "truncated"}) {
        SCOPED_TRACE(name);
        ProcRoot root;
        show(root, name);
        ProcReader fresh(root.path());
        EXPECT_FALSE(fresh.cpuPercent());
        EXPECT_FALSE(fresh.perCpuPercent());

        root.showFixture("typical");
        ProcReader reader(root.path());
        show(root, name);
        EXPECT_FALSE(reader.cpuPercent());
        EXPECT_FALSE(reader.perCpuPercent());
        EXPECT_FALSE(reader.memoryUsedPercent());
        EXPECT_FALSE(reader.netTotals());
    }
}

TEST(ProcReader, ReadsAnyFileBelowItsRootAndNothingOutsideIt) {
    ProcRoot root;
    root.showFiles({{"1234/status", "Name:\tsleep\n"}, {"net/dev", "heading\n"}});
    const ProcReader reader(root.path());
    EXPECT_EQ(reader.root(), root.path());
    const struct {
        std::string_view relative;
        std::optional<std::string> text;
    } cases[] = {
        {"1234/status", "Name:\tsleep\n"},
        {"net/dev", "heading\n"},
        {"1234/cmdline", std::nullopt},
        {"1234", std::nullopt},  // a folder has no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(reader.read(c.relative), c.text);
    }
}

TEST(ProcReader, SystemReaderReadsTheRealProc) {
    auto& reader = systemReader();
    EXPECT_EQ(&reader, &systemReader());
    const auto memory = reader.memoryUsedPercent();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 0);
    EXPECT_LE(*memory, 100);
    EXPECT_TRUE(reader.netTotals());
    EXPECT_TRUE(reader.perCpuPercent());
}

}  // namespace
}  // namespace telvix::monitor
