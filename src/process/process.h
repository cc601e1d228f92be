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
    std::string name;
    uid_t uid = 0;
    std::string user;
    // Arguments joined by spaces; "[name]" when the process has none (kernel threads, zombies).
    std::string commandLine;
    // Share of one core over the last refresh interval, as top shows it: above 100 for a
    // process busy on several cores at once.
    double cpuPercent = 0;
    std::uint64_t cpuTicks = 0;       // user and system time since it started
    std::uint64_t childCpuTicks = 0;  // likewise, of the children it has waited for
    std::uint64_t residentBytes = 0;
    long threads = 0;
    // The kernel's state letter: R, S, D, Z, T, t, X, I, ...
    char state = '?';
    // Zero when the boot time is unknown.
    std::chrono::system_clock::time_point started;
    // Bytes read from and written to storage since it started; read only when asked for, and
    // none where the file is closed (another user's process, unless root).
    std::optional<std::uint64_t> ioBytes;

    friend bool operator==(const Process&, const Process&) = default;
};

}  // namespace telvix::process
