/*
 * Checks the path from the text of diskstats to the rates shown for each disk. parseDiskstats()
 * turns lines into counters, DiskReader keeps the real disks and adds their models from the sys
 * folder, and DiskRates compares each reading with the one before. DiskRates holds that earlier
 * reading as its state, so the order of the update() calls and the times passed with them decide
 * what the tests expect.
 */
#include "monitor/disks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "disks";

TEST(ParseDiskstats, ReadsTheFourteenEighteenAndTwentyFieldFormsAndSkipsOtherLines) {
    const std::string text =
        "   8       0 sda 1000 10 20000 500 2000 20 40000 900 0 3000 1400 0 0 0 0 100 50\n"
        " 259       0 nvme0n1 500 0 8000 100 600 0 12000 200 0 700 300 0 0 0 0\n"
        " 104       0 cciss/c0d0 300 0 6000 90 400 0 7000 80 0 500 170\n"
        "   8       1 sda1 100 200 300 400\n"                         // partition, kernels < 2.6.25
        "   8       2 sda2 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"  // 19 fields
        "   8       3 sda3 x 0 6000 90 400 0 7000 80 0 500 170\n"
        "\n";
    const auto disks = parseDiskstats(text);
    ASSERT_TRUE(disks) << disks.error().message;
    // Of the numbers after the name, the third (sectors read), seventh (sectors written) and tenth
    // (milliseconds with I/O in flight) are kept. For sda these are 20000, 40000 and 3000. The
    // sda3 line has 14 fields and its bad x is in a column that is not kept, yet the whole line is
    // skipped.
    const std::vector<DiskCounters> expected = {{"sda", 20000, 40000, 3000},
                                                {"nvme0n1", 8000, 12000, 700},
                                                {"cciss/c0d0", 6000, 7000, 500}};
    EXPECT_EQ(*disks, expected);
}

TEST(ParseDiskstats, EmptyTextIsNoDiskAndGarbageIsAFailure) {
    // The fallback holds a made-up disk, so a failure cannot pass for an empty list.
    EXPECT_EQ(parseDiskstats("").value_or(std::vector<DiskCounters>{{"x", 1, 1, 1}}),
              std::vector<DiskCounters>{});
    // Text with no usable line at all is an error, unlike bad lines next to good ones. The last
    // case has the right 14 fields and fails on its negative number alone.
    for (const std::string garbage :
         {"garbage\n", "\x01\x02\x03", "8 0 sda 1 2 3\n", "8 0 sda 1 2 3 4 5 6 7 8 9 10 -11\n"}) {
        SCOPED_TRACE(garbage);
        EXPECT_FALSE(parseDiskstats(garbage));
    }
}

TEST(ParseDiskstats, SurvivesEveryTruncationOfARealFile) {
    const std::string text =
        "   8       0 sda 1000 10 20000 500 2000 20 40000 900 0 3000 1400 0 0 0 0 100 50\n"
        " 259       0 nvme0n1 500 0 8000 100 600 0 12000 200 0 700 300 0 0 0 0\n";
    // A cut may fail or may leave a valid shorter line, for example one ending after 14 of the 20
    // fields, so only the upper bound of two disks is checked.
    for (std::size_t n = 0; n < text.size(); ++n) {
        const auto disks = parseDiskstats(text.substr(0, n));
        if (disks) {
            EXPECT_LE(disks->size(), 2u);
        }
    }
}

TEST(DiskReader, ListsOnlyBlockDevicesWithADeviceLinkAndTheirModels) {
    DiskReader reader(fixtures / "typical/proc", fixtures / "typical/sys");
    const auto disks = reader.read();
    ASSERT_TRUE(disks) << disks.error().message;
    ASSERT_EQ(disks->size(), 3u);  // not sda1, loop0, dm-0, zram0, md0
    EXPECT_EQ((*disks)[0].counters.name, "sda");
    EXPECT_EQ((*disks)[0].model, "Samsung SSD 860");  // the padding trimmed
    EXPECT_EQ((*disks)[1].counters.name, "nvme0n1");
    EXPECT_EQ((*disks)[1].model, "WDC PC SN730");
    EXPECT_EQ((*disks)[2].counters.name, "cciss/c0d0");  // /sys/block/cciss!c0d0
    // A disk without a model is still listed, with an empty text.
    EXPECT_EQ((*disks)[2].model, "");
}

TEST(DiskReader, MissingAndGarbageFilesAreFailures) {
    EXPECT_FALSE(DiskReader(fixtures / "none/proc", fixtures / "none/sys").read());
    ProcRoot root;
    root.showFiles({{"proc/diskstats", "garbage\n"}});
    EXPECT_FALSE(DiskReader(root.path() / "proc", root.path() / "sys").read());
}

TEST(DiskRates, FollowDisksThatMoveAppearVanishAndStepBack) {
    ProcRoot root;
    root.showFixture("../disks/typical");
    DiskReader reader(root.path() / "proc", root.path() / "sys");
    DiskRates rates;
    const auto start = std::chrono::steady_clock::now();
    // With no earlier reading to compare with, disks are listed at zero rather than left out.
    const auto first = rates.update(reader.read(), start);
    ASSERT_EQ(first.size(), 3u);
    for (const auto& disk : first) {
        EXPECT_EQ(disk.readBps, 0) << disk.name;
        EXPECT_EQ(disk.writeBps, 0) << disk.name;
        EXPECT_EQ(disk.busyPercent, 0) << disk.name;
    }

    // Half a second on: sda read 2048 and wrote 4096 sectors with I/O in flight 250 ms;
    // nvme0n1's counters fell (reset), cciss/c0d0 went away, sdb came with 9000000 sectors.
    root.showFixture("../disks/later");
    const auto later = rates.update(reader.read(), start + 500ms);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].name, "sda");
    // 2048 sectors of 512 bytes are 1048576 bytes, and in half a second that makes twice as many
    // per second. Busy is 250 ms of 500 ms, or 50%.
    EXPECT_DOUBLE_EQ(later[0].readBps, 2 * 1048576.0);
    EXPECT_DOUBLE_EQ(later[0].writeBps, 4 * 1048576.0);
    EXPECT_DOUBLE_EQ(later[0].busyPercent, 50);
    EXPECT_EQ(later[1].name, "nvme0n1");
    EXPECT_EQ(later[2].name, "sdb");
    EXPECT_EQ(later[2].model, "USB Stick");
    // Counted from zero, sdb's 9000000 sectors would show as over 9 GB/s, so a new disk starts at
    // zero just like one that was reset.
    for (const auto& disk : {later[1], later[2]}) {
        EXPECT_EQ(disk.readBps, 0) << disk.name;
        EXPECT_EQ(disk.writeBps, 0) << disk.name;
    }

    // Back to the first reading: sda and nvme0n1 fell, cciss/c0d0 is new again; sdb is gone.
    root.showFixture("../disks/typical");
    const auto back = rates.update(reader.read(), start + 1000ms);
    ASSERT_EQ(back.size(), 3u);
    for (const auto& disk : back) {
        EXPECT_EQ(disk.readBps, 0) << disk.name;
        EXPECT_EQ(disk.writeBps, 0) << disk.name;
        EXPECT_EQ(disk.busyPercent, 0) << disk.name;
    }
}

TEST(DiskRates, AFailedReadingKeepsTheBaselineAndBusyNeverPassesAHundred) {
    DiskRates rates;
    const auto start = std::chrono::steady_clock::now();
    // Builds a reading of sda alone, with the same number of sectors read and written.
    const auto reading = [](std::uint64_t sectors, std::uint64_t ticks) {
        return std::expected<std::vector<Disk>, common::Error>(
            std::vector<Disk>{{{"sda", sectors, sectors, ticks}, ""}});
    };
    rates.update(reading(0, 0), start);
    // The failed reading gives no rows, but the reading taken at start must stay the one to
    // compare with.
    EXPECT_TRUE(rates.update(std::unexpected(common::Error{"gone"}), start + 1s).empty());
    const auto after = rates.update(reading(4096, 2500), start + 2s);
    ASSERT_EQ(after.size(), 1u);
    // 4096 sectors over 2 s are 1048576 bytes per second; had the failure moved the baseline's
    // time, the rate would be double.
    EXPECT_DOUBLE_EQ(after[0].readBps, 4096 * 512 / 2.0);  // over both seconds
    // Uncapped, this would be 125%.
    EXPECT_DOUBLE_EQ(after[0].busyPercent, 100);           // 2500 ms in 2 s: rounding in the kernel
    // The same instant twice gives no rate rather than a division by zero.
    const auto same = rates.update(reading(8192, 2600), start + 2s);
    EXPECT_EQ(same[0].readBps, 0);
}

}  // namespace
}  // namespace telvix::monitor
