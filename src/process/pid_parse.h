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
    std::uint64_t cpuTicks = 0;       // utime + stime, in clock ticks
    std::uint64_t childCpuTicks = 0;  // cutime + cstime: of the children it has waited for
    long threads = 0;
    std::uint64_t startTicks = 0;  // clock ticks after boot
    std::uint64_t residentPages = 0;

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

// The effective UID from the "Uid:" line of /proc/<pid>/status.
std::optional<uid_t> parseEffectiveUid(std::string_view status);

// The boot time from the "btime" line of /proc/stat.
std::optional<std::chrono::system_clock::time_point> parseBootTime(std::string_view stat);

// /proc/<pid>/cmdline holds the arguments, each ended by a NUL; they are joined by spaces.
// A process that rewrote its arguments may leave the last one unended, or end it many times.
std::string joinCommandLine(std::string_view cmdline);

}  // namespace telvix::process
