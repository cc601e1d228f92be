/*
 * Feeds text in the layout of /proc/stat, /proc/meminfo and /proc/net/dev to the parsers, and
 * pairs of CpuTimes to busyPercent. Tables of cases expect exact figures from good text and an
 * empty result from malformed text. At the end, fixture files cut at each length go through the
 * same parsers.
 */
#include "monitor/proc_parse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace telvix::monitor {
namespace {

// A file that cannot be opened comes back as an empty string, without an error; the assertions on
// the whole text catch that before its prefixes are tried.
std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TELVIX_FIXTURES) / "proc" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BusyPercent, FollowsTheGrowthOfBusyAndTotalTime) {
    struct Case {
        const char* name;
        CpuTimes previous, current;
        double expected;
    };
    // CpuTimes holds total, then busy. In the first row busy grew by 100 of 400 ticks, so 25. Busy
    // that did not grow gives 0 whatever total did, which is why the last row is 0; after that, a
    // total that grew less than busy, or not at all, gives 100. This keeps the result within 0 to
    // 100 and avoids a division by zero.
    const Case cases[] = {
        {"busy grew by a quarter of total", {1000, 400}, {1400, 500}, 25},
        {"busy did not grow though total did", {1000, 400}, {2000, 400}, 0},
        {"busy fell", {1000, 400}, {2000, 300}, 0},
        {"total did not grow though busy did", {1000, 400}, {1000, 450}, 100},
        {"total fell while busy grew", {1000, 400}, {900, 450}, 100},
        {"busy grew more than total", {1000, 400}, {1010, 450}, 100},
        {"nothing moved", {1000, 400}, {1000, 400}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(busyPercent(c.previous, c.current), c.expected);
    }
}

TEST(ParseCpuTotal, CountsUserToStealAndTakesIdleAndIowaitOutOfBusy) {
    // One bit per column: user nice system idle iowait irq softirq steal guest guest_nice.
    const auto times =
        parseCpuTotal("cpu  1 2 4 8 16 32 64 128 256 512\ncpu0 1 2 4 8 16 32 64 128 256 512\n");
    ASSERT_TRUE(times);
    // The first eight columns add up to 255. The kernel already counts guest time in user and
    // nice, so adding 256 or 512 would count it twice; busy is 255 - 8 - 16 = 231.
    EXPECT_EQ(times->total, 255u);
    EXPECT_EQ(times->busy, 255u - 8 - 16);
    // Kernels before 2.6.33 print no guest columns.
    EXPECT_EQ(parseCpuTotal("cpu 1 2 4 8 16 32 64 128\n"), times);
}

TEST(ParsePerCpu, TakesTheCpuLinesAfterTheAggregateInOrder) {
    // The list ends at the first line that is not a CPU line, so cpu2 after intr is left out. For
    // cpu0, 1 user and 10 idle ticks give total 11 and busy 1.
    const auto cpus = parsePerCpu(
        "cpu  3 0 0 30 0 0 0 0\n"
        "cpu0 1 0 0 10 0 0 0 0\n"
        "cpu1 2 0 0 20 0 0 0 0\n"
        "intr 5 1 2\n"
        "cpu2 9 9 9 9 9 9 9 9\n");
    ASSERT_TRUE(cpus);
    EXPECT_EQ(*cpus, (std::vector<CpuTimes>{{11, 1}, {22, 2}}));
}

TEST(ParseMemoryUsedPercent, SubtractsFreeBuffersCachedAndReclaimable) {
    struct Case {
        const char* name;
        const char* meminfo;
        double expected;
    };
    // Used is 8000000 - 4000000 - 500000 - 1200000 - 300000 = 2000000 kB, a quarter. Keys must
    // match whole, or SwapCached would pass for Cached. In the last case 1100 of 1000 kB are to be
    // subtracted, and the result stops at 0 instead of going negative.
    const Case cases[] = {
        {"the five figures",
         "MemTotal:        8000000 kB\nMemFree:         4000000 kB\nBuffers:          500000 kB\n"
         "Cached:          1200000 kB\nSReclaimable:     300000 kB\n",
         25},
        {"look-alike keys around them",
         "SwapCached:      7000000 kB\nMemTotal:        8000000 kB\nMemFree:         4000000 kB\n"
         "MemAvailable:    7900000 kB\nBuffers:          500000 kB\nCached:          1200000 kB\n"
         "KReclaimable:    5000000 kB\nSReclaimable:     300000 kB\nHugePages_Total:       0\n",
         25},
        {"figures that do not add up",
         "MemTotal: 1000 kB\nMemFree: 900 kB\nBuffers: 100 kB\nCached: 100 kB\nSReclaimable: 0 "
         "kB\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto percent = parseMemoryUsedPercent(c.meminfo);
        ASSERT_TRUE(percent);
        EXPECT_DOUBLE_EQ(*percent, c.expected);
    }
}

TEST(ProcParsers, MalformedTextReadsAsNothing) {
    const std::string counters16 = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
    const std::string headings = "Inter-|   Receive |  Transmit\n face |bytes |bytes\n";
    // A cpu line needs at least eight plain unsigned numbers that fit 64 bits. The length 22 on
    // the last text keeps what follows the NUL, where a plain literal would end.
    const std::string stat[] = {
        "",
        "\n",
        "cpu\n",
        "cpu  1 2 3 4 5 6 7\n",
        "cpu  1 2 3 4 5 6 7 x\n",
        "cpu  1 2 3 4 5 6 -7 8\n",
        "cpu  1 2 3 4 5 6 7 99999999999999999999\n",
        "cpu  1 2 3 4 5 6 7 8k\n",
        "cpu0 1 2 3 4 5 6 7 8\n",
        "intr 1 2 3 4 5 6 7 8\n",
        std::string("cpu  1 2 3\0 4 5 6 7 8\n", 22),
    };
    for (const auto& text : stat) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseCpuTotal(text));
        // A good cpu0 line does not make up for a bad or missing aggregate line.
        EXPECT_FALSE(parsePerCpu(text + "cpu0 1 2 3 4 5 6 7 8\n"));
    }
    // No CPU line at all, or one bad line among them, fails the whole list; a partial list could
    // pass for a machine with fewer CPUs.
    const std::string perCpu[] = {
        "cpu  1 2 3 4 5 6 7 8\n",
        "cpu  1 2 3 4 5 6 7 8\nintr 1\n",
        "cpu  1 2 3 4 5 6 7 8\ncpu0 1 2 3\n",
        "cpu  1 2 3 4 5 6 7 8\ncpu0 1 2 3 4 5 6 7 8\ncpuX 1 2 3 4 5 6 7 8\n",
        "cpu  1 2 3 4 5 6 7 8\ncpu 1 2 3 4 5 6 7 8\n",
    };
    for (const auto& text : perCpu) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parsePerCpu(text));
    }
    // A MemTotal of zero is refused because the percentage divides by it.
    const std::string meminfo[] = {
        "",
        "MemTotal: 8000 kB\nMemFree: 4000 kB\nBuffers: 500 kB\nCached: 1200 kB\n",
        "MemTotal: 0 kB\nMemFree: 0 kB\nBuffers: 0 kB\nCached: 0 kB\nSReclaimable: 0 kB\n",
        "MemTotal: lots kB\nMemFree: 4 kB\nBuffers: 5 kB\nCached: 1 kB\nSReclaimable: 3 kB\n",
        "MemTotal: 8000\nMemFree: 4 kB\nBuffers: 5 kB\nCached: 1 kB\nSReclaimable: 3 kB\n",
        "MemTotal:\nMemFree: 4 kB\nBuffers: 5 kB\nCached: 1 kB\nSReclaimable: 3 kB\n",
        "MemTotal: 8000 kB 9\nMemFree: 4 kB\nBuffers: 5 kB\nCached: 1 kB\nSReclaimable: 3 kB\n",
    };
    for (const auto& text : meminfo) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseMemoryUsedPercent(text));
    }
    // Both heading lines have to be there, then at least one interface: a name without spaces, a
    // colon and 16 numbers.
    const std::string netDev[] = {
        "",
        headings,
        "lo:" + counters16,
        headings + "lo" + counters16,
        headings + ":" + counters16,
        headings + "my lo:" + counters16,
        headings + "lo: 1 2 3 4 5 6 7 8 9\n",
        headings + "lo: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 x\n",
        headings + "lo:" + counters16 + "garbage\n",
    };
    for (const auto& text : netDev) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseNetDev(text));
    }
}

TEST(ProcParsers, SurviveEveryTruncationOfARealFile) {
    const auto stat = fixture("typical/stat");
    const auto meminfo = fixture("typical/meminfo");
    const auto netDev = fixture("typical/net/dev");
    ASSERT_TRUE(parsePerCpu(stat));
    ASSERT_TRUE(parseMemoryUsedPercent(meminfo));
    ASSERT_TRUE(parseNetDev(netDev));
    // The results are dropped because a cut may still leave valid text; only a normal return is
    // checked. Each prefix is a string of its own, so the rest of the file does not lie behind the
    // cut.
    for (std::size_t n = 0; n < stat.size(); ++n) {
        parseCpuTotal(std::string(stat, 0, n));
        parsePerCpu(std::string(stat, 0, n));
    }
    for (std::size_t n = 0; n < meminfo.size(); ++n) {
        parseMemoryUsedPercent(std::string(meminfo, 0, n));
    }
    for (std::size_t n = 0; n < netDev.size(); ++n) {
        parseNetDev(std::string(netDev, 0, n));
    }
}

}  // namespace
}  // namespace telvix::monitor
