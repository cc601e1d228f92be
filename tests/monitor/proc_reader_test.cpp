/*
 * Drives ProcReader over a ProcRoot whose contents change between calls. CPU load is the growth
 * since the reader's previous reading, so those tests depend on order: show one state, construct
 * the reader, show the next, then ask. Memory and network figures come from a single reading.
 * Failures come back as empty optionals, and the last test turns to the real /proc.
 */
#include "monitor/proc_reader.h"

#include <gtest/gtest.h>

#include <string_view>

#include "proc_root.h"

namespace telvix::monitor {
namespace {

// Records a missing reading as a failure and goes on with an empty list, so the rest of the test
// still runs.
std::vector<double> values(std::optional<std::vector<double>> reading) {
    EXPECT_TRUE(reading);
    return reading.value_or(std::vector<double>{});
}

// -1 lies outside the range of a percentage, so a missing reading also fails the comparison that
// follows.
double value(std::optional<double> reading) {
    EXPECT_TRUE(reading);
    return reading.value_or(-1);
}

TEST(ProcReader, MeasuresCpuSinceTheReadingTakenAtConstruction) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    root.showFixture("typical_later");
    // Per CPU, busy of total ticks: 75 of 200, 20 of 200, 200 of 200, 100 of 200 (guest time
    // is inside user time and not counted again); the machine: 395 of 800.
    const CpuPercents first = reader.cpuPercents();
    EXPECT_EQ(values(first.perCpu), (std::vector<double>{37.5, 10, 100, 50}));
    EXPECT_DOUBLE_EQ(value(first.machine), 395.0 / 800 * 100);
    // Both readings became the previous ones, and nothing has moved since.
    const CpuPercents second = reader.cpuPercents();
    EXPECT_EQ(value(second.machine), 0);
    EXPECT_EQ(values(second.perCpu), (std::vector<double>{0, 0, 0, 0}));
}

TEST(ProcReader, AChangedCpuCountFailsOnceAndBecomesThePreviousReading) {
    ProcRoot root;
    root.showFiles({{"stat",
                     "cpu  40 0 0 40 0 0 0 0\ncpu0 10 0 0 10 0 0 0 0\ncpu1 10 0 0 10 0 0 0 0\n"
                     "cpu2 10 0 0 10 0 0 0 0\ncpu3 10 0 0 10 0 0 0 0\n"}});
    ProcReader reader(root.path());
    root.showFiles(
        {{"stat", "cpu  60 0 0 60 0 0 0 0\ncpu0 30 0 0 30 0 0 0 0\ncpu1 30 0 0 30 0 0 0 0\n"}});
    // Four CPUs became two, so the per-CPU readings cannot be paired. The machine line still can:
    // 20 busy of 40 ticks.
    const CpuPercents changed = reader.cpuPercents();
    EXPECT_FALSE(changed.perCpu);
    EXPECT_EQ(value(changed.machine), 50);  // the whole machine is read as ever
    root.showFiles(
        {{"stat", "cpu  90 0 0 90 0 0 0 0\ncpu0 60 0 0 30 0 0 0 0\ncpu1 30 0 0 60 0 0 0 0\n"}});
    const CpuPercents after = reader.cpuPercents();
    // Measured against the reading with two CPUs: cpu0 grew by 30 busy of 30 ticks, cpu1 by 0 of
    // 30. Had the reading with four been kept, the counts would still differ and this call would
    // fail too.
    EXPECT_EQ(values(after.perCpu), (std::vector<double>{100, 0}));
    EXPECT_EQ(value(after.machine), 50);
}

TEST(ProcReader, AFailedCpuReadingKeepsThePreviousOne) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    root.showFixture("garbage");
    const CpuPercents failed = reader.cpuPercents();
    EXPECT_FALSE(failed.machine);
    EXPECT_FALSE(failed.perCpu);
    root.showFixture("typical_later");
    const CpuPercents later = reader.cpuPercents();
    // The same figures as without the garbage in between: the span still begins at the reading
    // from construction.
    EXPECT_EQ(values(later.perCpu), (std::vector<double>{37.5, 10, 100, 50}));
    EXPECT_DOUBLE_EQ(value(later.machine), 395.0 / 800 * 100);
}

TEST(ProcReader, WithoutAReadingAtConstructionTheFirstGoodOneOnlySetsTheBaseline) {
    ProcRoot root;
    // A new ProcRoot points at nothing, so construction finds no reading. The next good one has
    // nothing to be compared with and gives no percentages, but it is kept for the call after it.
    ProcReader reader(root.path());
    root.showFixture("typical");
    const CpuPercents baseline = reader.cpuPercents();
    EXPECT_FALSE(baseline.machine);
    EXPECT_FALSE(baseline.perCpu);
    root.showFixture("typical_later");
    EXPECT_EQ(values(reader.cpuPercents().perCpu), (std::vector<double>{37.5, 10, 100, 50}));
}

// Memory needs no earlier reading, so a reader built for this one call will do; the result is
// about 13.5 %.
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
    // "missing" is not a fixture but an empty folder, in which none of the files exist.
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
        // Here the fault is present from the start. The second reader below has a good baseline,
        // so its empty CPU result can come only from the failed later reading.
        ProcReader fresh(root.path());
        const CpuPercents none = fresh.cpuPercents();
        EXPECT_FALSE(none.machine);
        EXPECT_FALSE(none.perCpu);

        root.showFixture("typical");
        ProcReader reader(root.path());
        show(root, name);
        const CpuPercents failed = reader.cpuPercents();
        EXPECT_FALSE(failed.machine);
        EXPECT_FALSE(failed.perCpu);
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
    // Each call has to return the same object, as a new reader would not have the previous CPU
    // reading of the shared one. The test needs a mounted /proc.
    auto& reader = systemReader();
    EXPECT_EQ(&reader, &systemReader());
    const auto memory = reader.memoryUsedPercent();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 0);
    EXPECT_LE(*memory, 100);
    EXPECT_TRUE(reader.netTotals());
    // Percentages need an earlier reading, so this also shows that the shared reader already had
    // one.
    EXPECT_TRUE(reader.cpuPercents().perCpu);
}

}  // namespace
}  // namespace telvix::monitor
