/*
 * Checks when KernelFile keeps its file open and when it does not. Files under /proc are held and
 * read again through the same descriptor, a file whose process has ended is let go, and an
 * ordinary file is opened by its path for each reading. Leaks are found by counting the process's
 * descriptors before and after repeated reads. The last test applies that count to the monitor's
 * readers working together.
 */
#include "monitor/kernel_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "monitor/disks.h"
#include "monitor/net_interfaces.h"
#include "monitor/pressure.h"
#include "monitor/sampler.h"

namespace telvix::monitor {
namespace {

// Listing the folder needs a descriptor of its own, which is counted too. That adds the same to
// each call, so results are good for comparing with each other, not as exact numbers.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// The bytes this process has read so far, from its io file's "rchar:" line.
std::uint64_t bytesRead(std::string_view io) {
    const auto at = io.find("rchar: ");
    std::uint64_t value = 0;
    if (at != std::string_view::npos) {
        // Seven is the length of "rchar: ", so parsing starts at the first digit. If the line is
        // missing or holds no number, the result stays 0.
        const char* begin = io.data() + at + 7;
        std::from_chars(begin, io.data() + io.size(), value);
    }
    return value;
}

TEST(KernelFile, AKernelFileIsHeldAndReadAfreshEachTime) {
    KernelFile io("/proc/self/io");
    const auto first = io.read();
    if (!first) {
        GTEST_SKIP() << "this kernel keeps no I/O counts of a process";
    }
    EXPECT_TRUE(io.held());
    // Counted after the first read, because that read opens the descriptor which is then held.
    const std::size_t descriptors = openDescriptors();
    std::uint64_t last = bytesRead(*first);
    for (int i = 0; i < 20; ++i) {
        const auto text = io.read();
        ASSERT_TRUE(text);
        // Each reading counts itself: a copy kept from before would not have grown.
        EXPECT_GT(bytesRead(*text), last);
        last = bytesRead(*text);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(KernelFile, AFileOfAnEndedProcessReadsNoneAndIsLetGo) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child waits to be killed and must not return into the test runner, which would run the
    // remaining tests a second time.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    KernelFile stat("/proc/" + std::to_string(child) + "/stat");
    const auto alive = stat.read();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked after the child has been killed and reaped, so a failure here leaves no process
    // behind. The reaping matters to the next read as well: a killed but unreaped process still
    // has its stat file.
    ASSERT_TRUE(alive);
    EXPECT_TRUE(stat.held());
    EXPECT_FALSE(stat.read());
    EXPECT_FALSE(stat.held());
}

TEST(KernelFile, AnOrdinaryFileIsOpenedForEachReadingAsItMayBeReplaced) {
    // The process ID in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("telvix-kernel-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "value";
    // Renaming puts a different file under the same path. A held descriptor would go on reading
    // the old one, so this catches a reader that keeps it.
    const auto replace = [&](const char* text) {
        std::ofstream(folder / "next") << text;
        std::filesystem::rename(folder / "next", path);
    };
    KernelFile file(path);
    // A file that does not exist yet gives no value, and the same object picks it up once it
    // appears.
    EXPECT_FALSE(file.read());
    replace("up\n");
    EXPECT_EQ(file.read(), "up\n");
    replace("down\n");
    EXPECT_EQ(file.read(), "down\n");
    EXPECT_FALSE(file.held());
    std::filesystem::remove(path);
    EXPECT_FALSE(file.read());
    std::filesystem::remove_all(folder);
}

// The sampler's readers hold their files: after the first reading, no more descriptors.
TEST(KernelFile, TheMachinesReadersOpenNoMoreFilesOnceTheyHoldTheirs) {
    NetInterfaceReader interfaces;
    DiskReader disks;
    PressureReader pressure("/proc");
    Sampler sampler;
    // The readers live outside this lambda, so the files they hold last from one pass to the next.
    // The results are dropped, as just the descriptors matter.
    const auto readAll = [&] {
        static_cast<void>(interfaces.read());
        static_cast<void>(disks.read());
        MetricValues values;
        Devices devices;
        pressure.read(values, devices, Sampler::Clock::now());
        static_cast<void>(sampler.sample(Sampler::Clock::now(), common::Timestamp::now()));
    };
    readAll();
    const std::size_t descriptors = openDescriptors();
    for (int i = 0; i < 5; ++i) {
        readAll();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
}  // namespace telvix::monitor
