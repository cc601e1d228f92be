#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Pure parsers of the files under /proc/<pid>: the file's text in, a value or nothing out.
// Malformed or cut-off text of any kind reads as nothing.
namespace telvix::process {

// The fields of /proc/<pid>/stat the process list shows.
struct StatFields {
    pid_t pid = 0;
    std::string comm;  // raw bytes, at most 64 in practice, any byte but NUL allowed
    char state = '?';
    pid_t parentPid = 0;
    int terminal = 0;  // tty_nr: the device number of the controlling terminal, 0 for none
    std::uint32_t flags = 0;
    std::uint64_t cpuTicks = 0;       // utime + stime, in clock ticks
    std::uint64_t childCpuTicks = 0;  // cutime + cstime: of the children it has waited for
    long priority = 0;
    int nice = 0;
    long threads = 0;
    std::uint64_t startTicks = 0;  // clock ticks after boot
    std::uint64_t virtualBytes = 0;
    std::uint64_t residentPages = 0;

    // PF_KTHREAD of include/linux/sched.h.
    static constexpr std::uint32_t kKernelThreadFlag = 0x00200000;
    bool kernelThread() const { return (flags & kKernelThreadFlag) != 0; }

    friend bool operator==(const StatFields&, const StatFields&) = default;
};

std::optional<StatFields> parseStat(std::string_view stat);

// Bytes the process had read from and written to storage, from /proc/<pid>/io.
struct IoCounters {
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;

    friend bool operator==(const IoCounters&, const IoCounters&) = default;
};

std::optional<IoCounters> parseIo(std::string_view io);

// The time the process's main thread has run, in nanoseconds: the first figure of
// /proc/<pid>/schedstat. Nothing for 0, which is what a kernel without scheduler statistics
// writes for every process.
std::optional<std::uint64_t> parseRunTime(std::string_view schedstat);

// Shared pages, the third figure of /proc/<pid>/statm.
std::optional<std::uint64_t> parseSharedPages(std::string_view statm);

// The control group path from /proc/<pid>/cgroup: the unified hierarchy's ("0::/path"), else
// the systemd hierarchy's of a hybrid setup, else the first listed.
std::optional<std::string> parseControlGroup(std::string_view cgroup);

// The systemd unit or scope a control group path lies in: its last part that names a service
// or a scope ("ssh.service", "docker-1f3a.scope"); empty when there is none.
std::string_view unitOfControlGroup(std::string_view path);

// The name of a terminal from its device number (tty_nr): "pts/3", "tty2", "ttyS0", or
// "major:minor" for other devices; empty for none.
std::string terminalName(int device);

// The effective UID from the "Uid:" line of /proc/<pid>/status.
std::optional<uid_t> parseEffectiveUid(std::string_view status);

// The thread group (the process) from the "Tgid:" line of /proc/<pid>/status: a thread's ID
// other than the group's opens a folder of its own under /proc too, unlisted.
std::optional<pid_t> parseThreadGroup(std::string_view status);

// The PID handed out last in this PID namespace, the last figure of /proc/loadavg
// ("0.52 0.58 0.59 2/467 12345").
std::optional<pid_t> parseLastPid(std::string_view loadavg);

// The boot time from the "btime" line of /proc/stat.
std::optional<std::chrono::system_clock::time_point> parseBootTime(std::string_view stat);

// /proc/<pid>/cmdline holds the arguments, each ended by a NUL; they are joined by spaces.
// A process that rewrote its arguments may leave the last one unended, or end it many times.
std::string joinCommandLine(std::string_view cmdline);

}  // namespace telvix::process
