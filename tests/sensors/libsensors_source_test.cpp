/*
 * Checks what LibsensorsSource reports for a fixture hwmon tree rather than the machine's own
 * sensors. inPrivateHwmon forks and mounts the tree in the child, where readAll or measureAll
 * opens the source and turns readings or errors into sorted text for the parent to compare with a
 * literal. Only text crosses the pipe, so a failed open or read shows up as a mismatch in that
 * text. Where the mounts are not permitted, the tests that need them skip. The last test opens the
 * source directly in the test process.
 */
#include "sensors/libsensors_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/number_format.h"

namespace telvix::sensors {
namespace {

const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "sensors";

struct ChildResult {
    bool skipped = false;
    std::string text;  // the child's output, or why it skipped
};

// libsensors always reads /sys/class/hwmon, so the fixture is shown there to a child process
// in a private mount namespace (user namespace too when not root); the child's output comes
// back through a pipe.
ChildResult inPrivateHwmon(const std::filesystem::path& hwmon,
                           const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {true, "no pipe"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Ends the child without returning into the test runner. _exit runs no exit handlers and
        // flushes no stdio buffers copied by fork, so the parent's pending output is not printed
        // twice.
        const auto finish = [&](int code, const std::string& text) {
            (void)!::write(fds[1], text.data(), text.size());
            ::_exit(code);
        };
        // A mount namespace needs administrative rights. Root has them; another user gains them
        // inside a new user namespace, so both flags go into one call.
        const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (::unshare(flags) != 0) {
            finish(77, "no private mount namespace allowed here");
        }
        // The order matters. Making all mounts private first keeps the later ones from spreading
        // outside this namespace; the tmpfs then hides /sys/class under a writable directory, as
        // sysfs accepts no mkdir; the new directory is the target for the bind mount. The chain
        // stops at the first step that fails.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/sys/class", "tmpfs", 0, nullptr) != 0 ||
            ::mkdir("/sys/class/hwmon", 0755) != 0 ||
            ::mount(hwmon.c_str(), "/sys/class/hwmon", nullptr, MS_BIND, nullptr) != 0) {
            finish(77, "cannot mount a fixture over /sys/class/hwmon");
        }
        // The body runs in the child's copy of the process, so a gtest expectation failing in it
        // would not be recorded in the parent. It has to report through the string it returns.
        finish(0, body());
    }
    ::close(fds[1]);
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    // End of file comes only when every write end is closed: the parent's copy just above, the
    // child's when it exits. Draining before waitpid also avoids a deadlock, since a child whose
    // output overfills the pipe blocks in write until someone reads.
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return {true, text};
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return {false, text};
}

// A missing value prints as "-", which keeps it apart from a real 0.00.
std::string show(const std::optional<double>& value) {
    return value ? common::formatFixed(*value, 2) : "-";
}

// One sorted line per reading: chip|label|current|high|critical|cpu.
std::string readAll(const std::optional<std::filesystem::path>& config) {
    auto source = LibsensorsSource::open(config);
    if (!source) {
        return "open failed: " + source.error().message;
    }
    const auto readings = (*source)->read();
    if (!readings) {
        return "read failed: " + readings.error().message;
    }
    std::vector<std::string> lines;
    for (const auto& t : *readings) {
        lines.push_back(t.chip + "|" + t.label + "|" + show(t.current) + "|" + show(t.high) + "|" +
                        show(t.critical) + "|" + (t.cpu ? "cpu" : ""));
    }
    // Sorting makes the expected text independent of the order in which the source lists chips and
    // inputs.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

TEST(LibsensorsSource, ReadsEveryTemperatureWithTheUsersLabelsAndUnreadableInputsAsNone) {
    // A row does not depend on its input being readable: temp3 of acpitz shows "-" as its current
    // value and still carries its critical limit of 90.00.
    const auto result =
        inPrivateHwmon(fixtures / "hwmon", [] { return readAll(fixtures / "sensors3.conf"); });
    if (result.skipped) {
        GTEST_SKIP() << result.text;
    }
    // acpitz: temp1 labelled by the configuration, temp2 reads "-EIO", temp3 has no input and
    // temp4 is ignored; nvme's fan is no temperature.
    EXPECT_EQ(result.text,
              "acpitz-virtual-0|Motherboard|27.80|-|119.00|\n"
              "acpitz-virtual-0|temp2|-|-|-|\n"
              "acpitz-virtual-0|temp3|-|-|90.00|\n"
              "coretemp-virtual-0|Core 0|58.50|100.00|100.00|cpu\n"
              "coretemp-virtual-0|Core 1|64.00|100.00|100.00|cpu\n"
              "coretemp-virtual-0|Package id 0|61.00|100.00|100.00|cpu\n"
              "nvme-virtual-0|Composite|38.85|81.85|84.85|\n");
}

// Without a default label, a compiler that checks switches can point out an enumerator added
// later. Current leaves through the break, so the last return serves it and also ends every path
// with a value.
const char* kindName(monitor::SensorKind kind) {
    switch (kind) {
        case monitor::SensorKind::Fan:
            return "fan";
        case monitor::SensorKind::Voltage:
            return "V";
        case monitor::SensorKind::Power:
            return "W";
        case monitor::SensorKind::Current:
            break;
    }
    return "A";
}

// One sorted line per input: chip|label|kind|current|min|max.
std::string measureAll(const std::optional<std::filesystem::path>& config) {
    auto source = LibsensorsSource::open(config);
    if (!source) {
        return "open failed: " + source.error().message;
    }
    const auto readings = (*source)->readMeasurements();
    if (!readings) {
        return "read failed: " + readings.error().message;
    }
    std::vector<std::string> lines;
    for (const auto& m : *readings) {
        lines.push_back(m.chip + "|" + m.label + "|" + kindName(m.kind) + "|" + show(m.current) +
                        "|" + show(m.min) + "|" + show(m.max));
    }
    // Byte order puts "+12V" before "CPU fan", "Vcore" and then "curr1", as upper case sorts
    // before lower case.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

// In base units (the files hold mV, µW and mA), with the chip's and the user's labels; an
// unreadable input reads as none; temperatures are not among them.
TEST(LibsensorsSource, ReadsEveryFanVoltagePowerAndCurrentInput) {
    const auto result =
        inPrivateHwmon(fixtures / "hwmon", [] { return measureAll(fixtures / "sensors3.conf"); });
    if (result.skipped) {
        GTEST_SKIP() << result.text;
    }
    EXPECT_EQ(result.text,
              "nct6798-virtual-0|+12V|V|12.10|-|-\n"
              "nct6798-virtual-0|CPU fan|fan|870.00|-|-\n"
              "nct6798-virtual-0|Vcore|V|1.02|0.80|1.20\n"
              "nct6798-virtual-0|curr1|A|1.50|-|-\n"
              "nct6798-virtual-0|fan1|fan|1200.00|300.00|-\n"
              "nct6798-virtual-0|fan3|fan|-|-|-\n"
              "nct6798-virtual-0|power1|W|15.50|-|-\n"
              "nvme-virtual-0|fan1|fan|4800.00|-|-\n");
}

TEST(LibsensorsSource, AMachineWithoutSensorsReadsAnEmptyList) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto empty =
        std::filesystem::temp_directory_path() / ("telvix-no-hwmon-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // Both helpers open a source in the same child. This works because each one's source is
    // destroyed when the helper returns, before the other opens; a refused open would put its
    // message into the text.
    const auto result =
        inPrivateHwmon(empty, [] { return readAll(std::nullopt) + measureAll(std::nullopt); });
    // Removed after the child has been waited for, as it is the source of the bind mount, and
    // before the skip, so that a skipped run leaves no directory behind.
    std::filesystem::remove(empty);
    if (result.skipped) {
        GTEST_SKIP() << result.text;
    }
    EXPECT_EQ(result.text, "");
}

TEST(LibsensorsSource, OneSourceIsOpenAtATimeAndAMissingConfigurationFails) {
    // The failed open must not leave the library held, or the next open would be refused.
    EXPECT_FALSE(LibsensorsSource::open(fixtures / "no-such.conf"));
    auto first = LibsensorsSource::open(fixtures / "sensors3.conf");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_FALSE(LibsensorsSource::open(fixtures / "sensors3.conf"));
    // The arrow reaches the unique_ptr inside the expected, so this destroys the source and frees
    // the library for the open that follows.
    first->reset();
    EXPECT_TRUE(LibsensorsSource::open(fixtures / "sensors3.conf"));
}

}  // namespace
}  // namespace telvix::sensors
