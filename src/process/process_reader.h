#pragma once

#include <dirent.h>

#include <algorithm>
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

    ReadExtras operator|(const ReadExtras& other) const;
    friend bool operator==(const ReadExtras&, const ReadExtras&) = default;
};

// What a list of the processes shows at the moment, so that a refresh reads what is seen: the
// processes in view are read whole on every refresh, with the files of the shown columns; the
// others only as far as their order and the count need.
struct ReadFocus {
    ReadExtras everyProcess;    // for instance those of the column the list is sorted by
    ReadExtras shownProcesses;  // those of the shown columns
    std::vector<pid_t> shown;   // ascending

    friend bool operator==(const ReadFocus&, const ReadFocus&) = default;
};

// Reads the process list from /proc/<pid>/stat, status and cmdline under a root folder ("/proc"
// normally, a fixture tree in tests). These files are read directly: the packaged process
// libraries read a fixed /proc, which fixture trees could not stand in for, and more files
// than the list shows.
//
// Between refreshes it keeps one entry per process it listed (the row, its CPU time, and its
// open schedstat and stat files while descriptors allow), so its memory and descriptors follow
// the number of processes, not the number of refreshes. Most processes sleep: one whose main
// thread did not run since the last refresh (schedstat, a third of the cost of stat) keeps its
// row, but for those in view, those with more threads, the children of a parent that ended, and
// every kDetailPeriod-th refresh, which catches what others change (a nice value, memory taken
// back by the kernel). Owned and called by one thread at a time.
class ProcessReader {
public:
    explicit ProcessReader(std::filesystem::path root = "/proc", UserNames users = UserNames(),
                           KernelUnits units = KernelUnits::system());

    // The processes now, in PID order. A process that ends while being read is left out.
    // CPU shares cover the time since the previous call; on the first call they are zero.
    std::vector<Process> read();
    std::vector<Process> read(std::chrono::steady_clock::time_point now);

    const std::filesystem::path& root() const { return m_root; }
    // Extra files for every process.
    void setExtras(ReadExtras extras) {
        m_focus = {.everyProcess = extras, .shownProcesses = {}, .shown = {}};
    }
    void setFocus(ReadFocus focus) { m_focus = std::move(focus); }
    std::size_t tracked() const { return m_entries.size(); }
    std::size_t heldFiles() const { return m_held; }

    // Reading a file kept open costs a third of opening it again, and a held file of an ended
    // process fails to read even when its PID is reused. At most this many are held (one a
    // process); a quarter of the descriptor limit by default, which leaves room for a second
    // reader and the rest of the program.
    void limitHeldFiles(std::size_t count) { m_heldLimit = count; }

    // A process's status and command line are read when it is first seen, when its name
    // changes (an exec), and otherwise on every this-many-th refresh, staggered by PID: they
    // rarely change, and reading them costs more than its stat.
    static constexpr std::uint64_t kDetailPeriod = 8;
    // That period, in refreshes; at least 1. A reader whose rows need less of what a process
    // changes while it sleeps reads less with a longer one.
    void setDetailPeriod(std::uint64_t refreshes) {
        m_detailPeriod = std::max<std::uint64_t>(1, refreshes);
    }
    // Longer command lines (class paths run to megabytes) are cut there and end in "…".
    static constexpr std::size_t kCommandLineLimit = 4096;
    // PIDs are handed out in turn, so a refresh finds the processes started since the last one
    // among the PIDs handed out since, without listing /proc whole; it lists /proc whole at
    // least every this many refreshes (for a PID someone chose, or one of another namespace),
    // and when more PIDs were handed out than listing it would cost to try.
    static constexpr std::uint64_t kListingPeriod = 8;

private:
    using File = common::UniqueFd;
    using Clock = std::chrono::steady_clock;

    struct Entry {
        Process process;             // the row as last listed
        std::uint64_t cpuTicks = 0;  // of the whole process
        // Of its main thread in nanoseconds, from schedstat; none when unknown.
        std::optional<std::uint64_t> runTime;
        std::optional<std::uint64_t> runTimeAtDetails;
        std::string comm;  // as the kernel has it, unescaped
        std::optional<IoCounters> io;
        Clock::time_point ioReadAt;
        bool ioRead = false;  // tried, perhaps in vain
        bool controlGroupRead = false;
        File schedstat;
        // Held only while every process's schedstat and stat fit the limit: schedstat is read
        // of every process on every refresh, stat only of those that ran.
        File stat;
    };

    // What one refresh knows of one process while reading it.
    struct Visit {
        pid_t pid = 0;
        Entry* previous = nullptr;  // of the same PID, perhaps of an ended process
        ReadExtras extras;
        bool shown = false;
        bool periodDue = false;
    };

    struct Change {
        bool known = false;    // the process of the last refresh's entry
        bool renamed = false;  // a new name: first seen, or after an exec
    };

    static constexpr std::size_t kNoLimit = SIZE_MAX;
    bool readWhole(const File& file, std::size_t limit = kNoLimit);
    bool readHeld(const File& file);
    bool readFile(int folder, const char* name, std::size_t limit = kNoLimit);
    File openFile(int folder, const char* name);
    void keep(File file, File& into, bool fresh, std::size_t limit);
    std::optional<StatFields> readHeldStat(Entry* previous, Entry& entry);
    std::optional<Entry> visit(const Visit& visit, char* path, char* pidEnd);
    std::optional<Change> readStat(const Visit& visit, char* path, char* pidEnd, Entry& entry);
    bool readDetails(char* path, char* pidEnd, Entry& entry);
    void readExtras(const Visit& visit, char* path, char* pidEnd, bool detailsDue, Entry& entry);
    bool keptForWantOfFiles(const Visit& visit, Entry& entry);
    void rereadOrphans(const std::vector<pid_t>& ended);
    void listProcesses(DIR* folder);
    bool handsOutPidsInTurn();
    std::optional<pid_t> readLastPid();
    bool listStartedSince(pid_t lastPid, pid_t nowLastPid);

    const std::filesystem::path m_root;
    UserNames m_users;
    const KernelUnits m_units;
    ReadFocus m_focus;
    std::optional<std::chrono::system_clock::time_point> m_bootTime;

    std::vector<Entry> m_entries;  // sorted by PID
    std::optional<Clock::time_point> m_lastRead;
    Clock::time_point m_now;
    double m_elapsedSeconds = 0;
    int m_folder = -1;  // the root's, during a refresh
    std::uint64_t m_refreshes = 0;
    std::uint64_t m_detailPeriod = kDetailPeriod;
    std::size_t m_held = 0;  // files the entries hold
    std::size_t m_heldLimit;
    std::size_t m_statLimit = 0;  // of held files while stat files are held too; 0 if not
    // During a refresh: files open, of the last refresh's entries too (they close as it ends).
    std::size_t m_open = 0;
    // Of /proc/loadavg, held; the last PID it named; whether its PIDs are those of the folders
    // under the root (the same PID namespace), once known.
    File m_loadavg;
    std::optional<pid_t> m_lastPid;
    std::optional<bool> m_pidsInTurn;
    std::uint64_t m_listedAt = 0;  // the refresh that last listed the root whole
    // An open failed for want of descriptors: during one process's reading; in this refresh,
    // so that the next lists the root whole.
    bool m_shortOfFiles = false;
    bool m_listAgain = false;
    std::vector<pid_t> m_pids;   // kept to reuse its storage
    std::vector<pid_t> m_ended;  // likewise
    std::string m_buffer;        // likewise
};

}  // namespace telvix::process
