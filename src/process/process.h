#pragma once

#include <sys/types.h>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace telvix::process {

// A PID names a process only while it lives; together with its start time (clock ticks after
// boot) it names one process for good, since a reused PID starts later.
struct ProcessKey {
    pid_t pid = 0;
    std::uint64_t startTicks = 0;

    friend auto operator<=>(const ProcessKey&, const ProcessKey&) = default;
};

// One row of the process list. Texts are ready to show: escaped where the kernel's bytes would
// not display as one line of valid UTF-8.
struct Process {
    ProcessKey key;
    pid_t parentPid = 0;
    std::string name;
    uid_t uid = 0;
    std::string user;
    // Arguments joined by spaces; "[name]" when the process has none (kernel threads, zombies).
    std::string commandLine;
    // Share of one core over the last refresh interval, as top shows it: above 100 for a
    // process busy on several cores at once.
    double cpuPercent = 0;
    double cpuSeconds = 0;       // user and system time since it started
    double childCpuSeconds = 0;  // likewise, of the children it has waited for
    std::uint64_t residentBytes = 0;
    std::uint64_t virtualBytes = 0;
    long threads = 0;
    int nice = 0;
    long priority = 0;  // the kernel's: 20 + nice for normal processes, negative for real-time
    // The kernel's state letter: R, S, D, Z, T, t, X, I, ...
    char state = '?';
    bool kernelThread = false;
    // Zero when the boot time is unknown.
    std::chrono::system_clock::time_point started;
    std::string terminal;  // "pts/3"; empty for none

    // Read only when asked for (ReadExtras); none also where the file could not be read.
    std::optional<std::uint64_t> sharedBytes;
    std::optional<double> diskReadRate;  // bytes per second over the last refresh interval
    std::optional<double> diskWriteRate;
    std::optional<std::uint64_t> diskBytes;  // read and written since it started
    std::optional<std::string> controlGroup;
    std::string unit;  // the systemd unit or scope of the control group; empty for none

    friend bool operator==(const Process&, const Process&) = default;
};

}  // namespace telvix::process
