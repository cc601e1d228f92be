#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/timestamp.h"
#include "process/process.h"

namespace telvix::history {

// What one reading of the process list says of a process: running totals since it started.
struct ProcessUsage {
    process::ProcessKey key;
    pid_t parentPid = 0;
    std::string name;
    std::string user;
    std::string commandLine;     // empty where it is not to be recorded
    std::uint64_t cpuTicks = 0;  // its own user and system time
    // Time of the children it has reaped: a script spawning short children shows here.
    std::uint64_t childCpuTicks = 0;
    std::uint64_t residentBytes = 0;
    std::optional<std::uint64_t> ioBytes;  // read and written; none where it cannot be read
};

// One process's use of one minute.
struct TopProcess {
    process::ProcessKey key;
    std::string name;
    std::string user;
    std::string commandLine;  // empty where it was not recorded
    double cpuSeconds = 0;
    std::uint64_t peakResidentBytes = 0;
    std::uint64_t ioBytes = 0;

    friend bool operator==(const TopProcess&, const TopProcess&) = default;
};

enum class TopBy { Cpu, Memory, Io };

// The processes that led a minute by any measure: the union of the top kTopCount by CPU time,
// by peak resident memory and by disk bytes, so each ranking can be made again from them.
struct TopMinute {
    common::Timestamp start;
    std::vector<TopProcess> processes;

    static constexpr std::size_t kTopCount = 5;
};

// The processes ordered by the measure, largest first, those with none of it left out; ties by
// PID. At most count of them.
std::vector<TopProcess> rankedBy(std::vector<TopProcess> processes, TopBy by,
                                 std::size_t count = SIZE_MAX);

// Each process's use over several minutes, as far as it was among their top processes: CPU
// time and disk bytes summed, the highest peak of memory. Names as of its last minute.
std::vector<TopProcess> summedByProcess(std::span<const TopMinute> minutes);

// Turns readings of the process list, taken every few seconds, into per-minute use. What a
// process used between two readings counts in the minute of the later one; a process first seen
// after the first reading started since the one before, so all its totals count. A process
// that ends keeps what it used until its last reading; its parent's reaped-children time then
// takes what came after, less what was counted for it already.
class TopAggregator {
public:
    explicit TopAggregator(long ticksPerSecond) : m_ticksPerSecond(ticksPerSecond) {}

    // Folds a reading in; returns the minute it closes: the reading falls in another minute
    // (the next, or an earlier one after the clock was set back).
    std::optional<TopMinute> add(const common::Timestamp& at, std::vector<ProcessUsage> processes);
    // The minute in progress, closed now; none when no reading fell in it.
    std::optional<TopMinute> finish();

private:
    struct Totals {
        std::uint64_t cpuTicks = 0;
        std::uint64_t childCpuTicks = 0;
        std::optional<std::uint64_t> ioBytes;
        pid_t parentPid = 0;
        // CPU time counted for it since it was first seen: when it ends and its parent reaps it,
        // its whole time comes back in the parent's children's time, and this part is not
        // counted twice.
        std::uint64_t countedTicks = 0;
    };
    // What was counted for the processes that ended since the last reading, by parent PID.
    std::map<pid_t, std::uint64_t> countedOfEnded(const std::vector<ProcessUsage>& processes) const;
    // What a parent did not reap was reaped by init, which adopts the orphans.
    void orphansToInit(const std::vector<ProcessUsage>& processes,
                       std::map<pid_t, std::uint64_t>& counted) const;
    struct Use {
        ProcessUsage latest;  // names and command line as last read
        std::uint64_t cpuTicks = 0;
        std::uint64_t peakResidentBytes = 0;
        std::uint64_t ioBytes = 0;
    };

    TopMinute close();

    const long m_ticksPerSecond;
    bool m_primed = false;  // a reading was taken before: totals have a baseline
    std::map<process::ProcessKey, Totals> m_previous;  // of the last reading
    std::optional<std::int64_t> m_minuteNs;
    common::Timestamp m_minuteStart;
    std::map<process::ProcessKey, Use> m_minute;  // every process seen in the minute
};

}  // namespace telvix::history
