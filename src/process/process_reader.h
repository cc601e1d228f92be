#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_fd.h"
#include "process/pid_parse.h"
#include "process/process.h"
#include "process/user_names.h"

namespace telvix::process {

// Clock ticks and page size, the units of /proc/<pid>/stat.
struct KernelUnits {
    long ticksPerSecond = 100;
    long pageSize = 4096;

    static KernelUnits system();
};

// The files beyond stat, status and cmdline a refresh reads, each only while something shows
// what it holds: together they would double the cost of a refresh.
struct ReadExtras {
    bool sharedMemory = false;  // statm
    bool diskIo = false;        // io
    bool controlGroup = false;  // cgroup, as rarely as status and cmdline
    // io only of the processes that used CPU time since the last refresh: most processes sleep,
    // and one that did not run did no I/O worth a reading of its own (it may miss one that ran
    // for less than a clock tick). Halves the cost of a refresh that reads io.
    bool diskIoOfRunningOnly = false;

    friend bool operator==(const ReadExtras&, const ReadExtras&) = default;
};

// Reads the process list from /proc/<pid>/stat, status and cmdline under a root folder ("/proc"
// normally, a fixture tree in tests). These files are read directly: the packaged process
// libraries read a fixed /proc, which fixture trees could not stand in for, and more files
// than the list shows.
//
// Between refreshes it keeps one entry per process it listed (CPU time, name, user, command
// line, and the open stat file while descriptors allow), so its memory and descriptors follow
// the number of processes, not the number of refreshes. Owned and called by one thread at a
// time.
class ProcessReader {
public:
    explicit ProcessReader(std::filesystem::path root = "/proc", UserNames users = UserNames(),
                           KernelUnits units = KernelUnits::system());

    // The processes now, in PID order. A process that ends while being read is left out.
    // CPU shares cover the time since the previous call; on the first call they are zero.
    std::vector<Process> read();
    std::vector<Process> read(std::chrono::steady_clock::time_point now);

    const std::filesystem::path& root() const { return m_root; }
    void setExtras(ReadExtras extras) { m_extras = extras; }
    std::size_t tracked() const { return m_entries.size(); }
    std::size_t heldFiles() const { return m_held; }

    // Reading a stat file kept open costs a third of opening it again, and a held file of an
    // ended process fails to read even when its PID is reused. At most this many are held;
    // half the descriptor limit by default.
    void limitHeldFiles(std::size_t count) { m_heldLimit = count; }

    // A process's status and command line are read when it is first seen, when its name
    // changes (an exec), and otherwise on every this-many-th refresh, staggered by PID: they
    // rarely change, and reading them costs more than its stat.
    static constexpr std::uint64_t kDetailPeriod = 8;
    // Longer command lines (class paths run to megabytes) are cut there and end in "…".
    static constexpr std::size_t kCommandLineLimit = 4096;

private:
    using File = common::UniqueFd;

    struct Entry {
        ProcessKey key;
        std::uint64_t cpuTicks = 0;
        std::string comm;
        uid_t uid = 0;
        std::string commandLine;
        std::optional<IoCounters> io;
        std::optional<std::string> controlGroup;
        bool controlGroupRead = false;
        File stat;
    };

    static constexpr std::size_t kNoLimit = SIZE_MAX;
    bool readWhole(const File& file, std::size_t limit = kNoLimit);
    bool readFile(int folder, const char* name, std::size_t limit = kNoLimit);
    bool readDetails(int folder, char* path, char* pidEnd, const std::string& comm, Entry& entry);
    void readExtras(int folder, char* path, char* pidEnd, bool detailsDue, Entry* previous,
                    double elapsedSeconds, Entry& entry, Process& process);

    const std::filesystem::path m_root;
    UserNames m_users;
    const KernelUnits m_units;
    ReadExtras m_extras;
    std::optional<std::chrono::system_clock::time_point> m_bootTime;

    std::vector<Entry> m_entries;  // sorted by PID
    std::optional<std::chrono::steady_clock::time_point> m_lastRead;
    std::uint64_t m_refreshes = 0;
    std::size_t m_held = 0;
    std::size_t m_heldLimit;
    std::vector<pid_t> m_pids;  // kept to reuse its storage
    std::string m_buffer;       // likewise
};

}  // namespace telvix::process
