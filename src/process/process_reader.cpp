#include "process/process_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "process/display_text.h"
#include "process/pid_parse.h"

namespace telvix::process {
namespace {

std::optional<pid_t> pidOfEntry(const char* name) {
    const std::string_view text(name);
    pid_t pid = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (text.empty() || text[0] == '0' || ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return pid;
}

// The folders under the root named by a PID, ascending.
void listPids(DIR* folder, std::vector<pid_t>& pids) {
    pids.clear();
    while (const dirent* entry = ::readdir(folder)) {
        if (const auto pid = pidOfEntry(entry->d_name)) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
}

std::chrono::system_clock::duration sinceBoot(std::uint64_t ticks, long ticksPerSecond) {
    const auto perSecond = static_cast<std::uint64_t>(ticksPerSecond);
    const auto seconds = std::chrono::seconds(static_cast<std::int64_t>(ticks / perSecond));
    const auto fraction = std::chrono::nanoseconds(
        static_cast<std::int64_t>(ticks % perSecond * 1'000'000'000 / perSecond));
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds + fraction);
}

// Trying a PID that is gone costs about what listing a folder of /proc does, a thread's (whose
// status tells it from a process) some ten times that: up to this many tries, or one for so many
// processes known, cost less than listing /proc whole.
constexpr std::size_t kLeastTries = 64;
constexpr std::size_t kProcessesPerTry = 16;

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

KernelUnits KernelUnits::system() {
    KernelUnits units;
    if (const long ticks = ::sysconf(_SC_CLK_TCK); ticks > 0) {
        units.ticksPerSecond = ticks;
    }
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) {
        units.pageSize = page;
    }
    return units;
}

ReadExtras ReadExtras::operator|(const ReadExtras& other) const {
    const bool io = diskIo || other.diskIo;
    return {.sharedMemory = sharedMemory || other.sharedMemory,
            .diskIo = io,
            .controlGroup = controlGroup || other.controlGroup,
            // Only where every side that reads io is content with those that ran.
            .diskIoOfRunningOnly = io && (!diskIo || diskIoOfRunningOnly) &&
                                   (!other.diskIo || other.diskIoOfRunningOnly)};
}

ProcessReader::ProcessReader(std::filesystem::path root, UserNames users, KernelUnits units)
    : m_root(std::move(root)), m_users(std::move(users)), m_units(units) {
    rlimit limit{};
    m_heldLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                      ? static_cast<std::size_t>(limit.rlim_cur / 4)
                      : 256;
}

// Reads file from its start into m_buffer, up to end of file (the kernel's files report a size
// of 0) or limit bytes, whichever comes first. A process that has ended fails the read (ESRCH).
bool ProcessReader::readWhole(const File& file, std::size_t limit) {
    std::size_t length = 0;
    for (;;) {
        if (m_buffer.size() - length < 1024) {
            m_buffer.resize(std::max<std::size_t>(4096, m_buffer.size() * 2));
        }
        const ssize_t n =
            ::pread(file.get(), m_buffer.data() + length,
                    std::min(m_buffer.size() - length, limit - length), static_cast<off_t>(length));
        if (n > 0) {
            length += static_cast<std::size_t>(n);
            if (length == limit) {
                m_buffer.resize(length);
                return true;
            }
        } else if (n == 0) {
            m_buffer.resize(length);
            return true;
        } else if (errno != EINTR) {
            m_buffer.clear();
            return false;
        }
    }
}

// A held file of a process that ended fails to read, or reads nothing. The kernel writes a
// file of one short line (schedstat) whole in the first read, so a read that stops short of the
// buffer has it all, without a second read to see the end.
bool ProcessReader::readHeld(const File& file) {
    m_buffer.resize(std::max<std::size_t>(4096, m_buffer.size()));
    ssize_t n = 0;
    do {
        n = ::pread(file.get(), m_buffer.data(), m_buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && static_cast<std::size_t>(n) < m_buffer.size()) {
        m_buffer.resize(static_cast<std::size_t>(n));
        return true;
    }
    return n > 0 && readWhole(file) && !m_buffer.empty();
}

ProcessReader::File ProcessReader::openFile(int folder, const char* name) {
    File file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file && (errno == EMFILE || errno == ENFILE)) {
        m_shortOfFiles = true;
    }
    return file;
}

// A process that has ended fails the open (ENOENT) or the read.
bool ProcessReader::readFile(int folder, const char* name, std::size_t limit) {
    const File file = openFile(folder, name);
    return file && readWhole(file, limit);
}

// Keeps file open in an entry while the limit allows; fresh is a file opened in this refresh,
// else one handed on from the last refresh's entry.
void ProcessReader::keep(File file, File& into, bool fresh, std::size_t limit) {
    if (!file) {
        return;
    }
    if (fresh ? m_open < limit && m_held < limit : m_held < limit) {
        into = std::move(file);
        m_open += fresh ? 1 : 0;
        ++m_held;
    } else if (!fresh) {
        --m_open;
    }
}

// Reads status and cmdline of the process whose folder path names up to pidEnd.
bool ProcessReader::readDetails(char* path, char* pidEnd, Entry& entry) {
    std::copy_n("/status", 8, pidEnd);
    const auto uid = readFile(m_folder, path) ? parseEffectiveUid(m_buffer) : std::nullopt;
    std::copy_n("/cmdline", 9, pidEnd);
    if (!uid || !readFile(m_folder, path, kCommandLineLimit + 1)) {
        return false;
    }
    Process& process = entry.process;
    if (process.uid != *uid || process.user.empty()) {
        process.uid = *uid;
        process.user = m_users.name(*uid);
    }
    const auto joined = joinCommandLine(m_buffer);
    if (joined.empty()) {
        process.commandLine = "[" + escapeForDisplay(entry.comm) + "]";
    } else if (m_buffer.size() > kCommandLineLimit) {
        process.commandLine = escapeForDisplay(leadingCharacters(joined, kCommandLineLimit)) + "…";
    } else {
        process.commandLine = escapeForDisplay(joined);
    }
    entry.runTimeAtDetails = entry.runTime;
    return true;
}

// The stat of previous's process through the file it holds, which then passes to entry; none
// when that process ended, as a held file of an ended process fails to read even when its PID
// is reused, or when the file names another process start (a test's tree rewrites in place).
std::optional<StatFields> ProcessReader::readHeldStat(Entry* previous, Entry& entry) {
    if (previous == nullptr || !previous->stat || !readHeld(previous->stat)) {
        return std::nullopt;
    }
    auto stat = parseStat(m_buffer);
    if (!stat || stat->startTicks != previous->process.key.startTicks) {
        return std::nullopt;
    }
    keep(std::move(previous->stat), entry.stat, false, m_statLimit);
    return stat;
}

// Reads the process's stat into entry, which takes over the row of the last refresh when it is
// the same process. Nothing for a process that ended.
std::optional<ProcessReader::Change> ProcessReader::readStat(const Visit& visit, char* path,
                                                             char* pidEnd, Entry& entry) {
    Entry* previous = visit.previous;
    std::copy_n("/stat", 6, pidEnd);
    auto stat = readHeldStat(previous, entry);
    if (!stat) {
        File file = openFile(m_folder, path);
        if (!file || !readWhole(file)) {
            return std::nullopt;
        }
        stat = parseStat(m_buffer);
        keep(std::move(file), entry.stat, true, m_statLimit);
    }
    if (!stat || stat->pid != visit.pid) {
        return std::nullopt;
    }
    const ProcessKey key{visit.pid, stat->startTicks};
    const bool known = previous != nullptr && previous->process.key == key;
    const std::uint64_t ticksBefore = known ? previous->cpuTicks : 0;
    Process& process = entry.process;
    if (known) {
        process = std::move(previous->process);
        entry.comm = std::move(previous->comm);
    }
    process.key = key;
    const bool renamed = !known || entry.comm != stat->comm;
    if (renamed) {
        process.name = escapeForDisplay(stat->comm);
        entry.comm = std::move(stat->comm);
    }
    entry.cpuTicks = stat->cpuTicks;
    process.parentPid = stat->parentPid;
    const auto ticksPerSecond = static_cast<double>(m_units.ticksPerSecond);
    process.cpuSeconds = static_cast<double>(stat->cpuTicks) / ticksPerSecond;
    process.childCpuSeconds = static_cast<double>(stat->childCpuTicks) / ticksPerSecond;
    process.residentBytes = stat->residentPages * static_cast<std::uint64_t>(m_units.pageSize);
    process.virtualBytes = stat->virtualBytes;
    process.threads = stat->threads;
    process.nice = stat->nice;
    process.priority = stat->priority;
    process.state = stat->state;
    process.kernelThread = stat->kernelThread();
    if (!known) {
        process.terminal = terminalName(stat->terminal);
        if (m_bootTime) {
            process.started = *m_bootTime + sinceBoot(stat->startTicks, m_units.ticksPerSecond);
        }
    } else if (process.terminal != terminalName(stat->terminal)) {
        process.terminal = terminalName(stat->terminal);
    }
    // A process first seen after the first refresh started within the interval, so all of
    // its CPU time falls in it.
    process.cpuPercent = 0;
    if (m_elapsedSeconds > 0 && stat->cpuTicks > ticksBefore) {
        process.cpuPercent = static_cast<double>(stat->cpuTicks - ticksBefore) / ticksPerSecond /
                             m_elapsedSeconds * 100;
    }
    return Change{.known = known, .renamed = renamed};
}

// The files only some columns need, for the process of entry; visit.previous is the entry of
// the same process from the last refresh, or null for one first seen.
void ProcessReader::readExtras(const Visit& visit, char* path, char* pidEnd, bool detailsDue,
                               Entry& entry) {
    Entry* previous = visit.previous;
    Process& process = entry.process;
    const ReadExtras& extras = visit.extras;
    if (extras.sharedMemory) {
        std::copy_n("/statm", 7, pidEnd);
        const auto pages = readFile(m_folder, path) ? parseSharedPages(m_buffer) : std::nullopt;
        process.sharedBytes =
            pages ? std::optional(*pages * static_cast<std::uint64_t>(m_units.pageSize))
                  : std::nullopt;
    }
    const bool ran = previous == nullptr || previous->cpuTicks != entry.cpuTicks;
    if (previous != nullptr) {
        entry.io = previous->io;
        entry.ioReadAt = previous->ioReadAt;
    }
    entry.ioRead = previous != nullptr && previous->ioRead;
    if (extras.diskIo && (ran || !extras.diskIoOfRunningOnly || !entry.ioRead)) {
        // Another user's io is closed to all but root: its rates stay unknown, never 0.
        std::copy_n("/io", 4, pidEnd);
        const auto io = readFile(m_folder, path) ? parseIo(m_buffer) : std::nullopt;
        // Like CPU time: a process first seen after the first refresh did all of its I/O
        // within the interval; one whose io was not read before starts at 0.
        const auto before = previous != nullptr ? entry.io : std::optional(IoCounters{});
        const double seconds = previous != nullptr && entry.io
                                   ? std::chrono::duration<double>(m_now - entry.ioReadAt).count()
                                   : m_elapsedSeconds;
        const auto rate = [&](std::uint64_t now, std::uint64_t then) {
            return seconds > 0 && before && now > then ? static_cast<double>(now - then) / seconds
                                                       : 0.0;
        };
        if (io) {
            process.diskBytes = io->readBytes + io->writtenBytes;
            process.diskReadRate = rate(io->readBytes, before ? before->readBytes : 0);
            process.diskWriteRate = rate(io->writtenBytes, before ? before->writtenBytes : 0);
        } else {
            process.diskBytes.reset();
            process.diskReadRate.reset();
            process.diskWriteRate.reset();
        }
        entry.io = io;
        entry.ioReadAt = m_now;
        entry.ioRead = true;
    } else if (!ran && process.diskReadRate) {
        // One that did not run did no I/O.
        process.diskReadRate = 0.0;
        process.diskWriteRate = 0.0;
    }
    entry.controlGroupRead = previous != nullptr && previous->controlGroupRead;
    // A process is moved to another group by others, so it is read again in its turn even when
    // the process did not run.
    if (extras.controlGroup && (detailsDue || visit.periodDue || !entry.controlGroupRead)) {
        std::copy_n("/cgroup", 8, pidEnd);
        const auto group = readFile(m_folder, path) ? parseControlGroup(m_buffer) : std::nullopt;
        process.controlGroup = group ? std::optional(escapeForDisplay(*group)) : std::nullopt;
        process.unit = group ? escapeForDisplay(unitOfControlGroup(*group)) : std::string();
        entry.controlGroupRead = true;
    }
}

// One process of the list: its entry for this refresh, or nothing when it ended.
std::optional<ProcessReader::Entry> ProcessReader::visit(const Visit& visit, char* path,
                                                         char* pidEnd) {
    Entry entry;
    Entry* previous = visit.previous;
    m_shortOfFiles = false;
    // The main thread's run time first: a held schedstat names the process it was opened for,
    // and one opened now, before stat, that process or one that ended before stat was opened.
    bool sameProcess = false;
    if (previous != nullptr && previous->schedstat && readHeld(previous->schedstat)) {
        entry.runTime = parseRunTime(m_buffer);
        keep(std::move(previous->schedstat), entry.schedstat, false, m_heldLimit);
        sameProcess = true;
    } else {
        std::copy_n("/schedstat", 11, pidEnd);
        File file = openFile(m_folder, path);
        if (file && readWhole(file)) {
            entry.runTime = parseRunTime(m_buffer);
            keep(std::move(file), entry.schedstat, true, m_heldLimit);
        }
    }
    // Its other threads run unseen by the main thread's figures.
    const bool slept = sameProcess && entry.runTime && previous->runTime == entry.runTime &&
                       previous->process.threads == 1;
    Change change{.known = true, .renamed = false};
    if (slept && !visit.shown && !visit.periodDue) {
        entry.process = std::move(previous->process);
        entry.process.cpuPercent = 0;
        entry.cpuTicks = previous->cpuTicks;
        entry.comm = std::move(previous->comm);
        keep(std::move(previous->stat), entry.stat, false, m_statLimit);
    } else if (const auto read = readStat(visit, path, pidEnd, entry)) {
        change = *read;
    } else {
        return keptForWantOfFiles(visit, entry) ? std::optional(std::move(entry)) : std::nullopt;
    }
    const bool known = change.known;
    // What a process did not run to change stays as it was.
    const bool detailsDue =
        !known || change.renamed ||
        (visit.periodDue && (!entry.runTime || previous->runTimeAtDetails != entry.runTime));
    if (detailsDue) {
        if (!readDetails(path, pidEnd, entry)) {
            // A process seen before keeps the details it had until they can be read.
            if (!known || !m_shortOfFiles) {
                m_listAgain = m_listAgain || m_shortOfFiles;
                return std::nullopt;
            }
            m_listAgain = true;
            entry.runTimeAtDetails = previous->runTimeAtDetails;
        }
    } else {
        entry.runTimeAtDetails = previous->runTimeAtDetails;
    }
    Visit own = visit;
    own.previous = known ? previous : nullptr;
    readExtras(own, path, pidEnd, detailsDue, entry);
    return entry;
}

// A process seen before whose files could not be opened for want of descriptors keeps its last
// row rather than looking ended; the next refresh lists /proc whole, for the processes it could
// not read at all.
bool ProcessReader::keptForWantOfFiles(const Visit& visit, Entry& entry) {
    Entry* previous = visit.previous;
    if (!m_shortOfFiles) {
        return false;
    }
    m_listAgain = true;
    if (previous == nullptr) {
        return false;
    }
    entry.process = std::move(previous->process);
    entry.process.cpuPercent = 0;
    entry.cpuTicks = previous->cpuTicks;
    // What it ran meanwhile shows once its files can be read.
    entry.runTime = previous->runTime;
    entry.runTimeAtDetails = previous->runTimeAtDetails;
    entry.comm = std::move(previous->comm);
    entry.io = previous->io;
    entry.ioReadAt = previous->ioReadAt;
    entry.ioRead = previous->ioRead;
    entry.controlGroupRead = previous->controlGroupRead;
    return true;
}

// A process whose parent ended has a new parent, which only its stat tells, though it may not
// have run since. ended holds the PIDs of the processes that ended, ascending.
void ProcessReader::rereadOrphans(const std::vector<pid_t>& ended) {
    if (ended.empty()) {
        return;
    }
    char path[32];
    for (Entry& entry : m_entries) {
        if (!std::binary_search(ended.begin(), ended.end(), entry.process.parentPid)) {
            continue;
        }
        const auto pidEnd = std::to_chars(path, path + 16, entry.process.key.pid).ptr;
        std::copy_n("/stat", 6, pidEnd);
        if (!readFile(m_folder, path)) {
            continue;
        }
        const auto stat = parseStat(m_buffer);
        if (stat && stat->pid == entry.process.key.pid &&
            stat->startTicks == entry.process.key.startTicks) {
            entry.process.parentPid = stat->parentPid;
        }
    }
}

// Whether the PIDs /proc/loadavg names are those of the folders under the root: a /proc of the
// namespace this process lives in names it "self".
bool ProcessReader::handsOutPidsInTurn() {
    if (!m_pidsInTurn) {
        char link[16];
        const ssize_t length = ::readlinkat(m_folder, "self", link, sizeof link);
        pid_t pid = 0;
        m_pidsInTurn = length > 0 &&
                       std::from_chars(link, link + length, pid).ptr == link + length &&
                       pid == ::getpid();
    }
    return *m_pidsInTurn;
}

std::optional<pid_t> ProcessReader::readLastPid() {
    if (!m_loadavg) {
        m_loadavg = openFile(m_folder, "loadavg");
    }
    return m_loadavg && readHeld(m_loadavg) ? parseLastPid(m_buffer) : std::nullopt;
}

// The PIDs of the last refresh's processes and of those started since, the PIDs after lastPid
// up to nowLastPid but threads of other processes, into m_pids, ascending. An ended process is
// left to its held file to tell. False when it cannot tell for want of a descriptor.
bool ProcessReader::listStartedSince(pid_t lastPid, pid_t nowLastPid) {
    m_pids.clear();
    for (const Entry& entry : m_entries) {
        m_pids.push_back(entry.process.key.pid);
    }
    const auto known = static_cast<std::ptrdiff_t>(m_pids.size());
    char path[32];
    for (pid_t pid = lastPid + 1; pid <= nowLastPid; ++pid) {
        if (std::binary_search(m_pids.begin(), m_pids.begin() + known, pid)) {
            continue;
        }
        const auto pidEnd = std::to_chars(path, path + 16, pid).ptr;
        std::copy_n("/status", 8, pidEnd);
        const File file = openFile(m_folder, path);
        if (!file && (errno == EMFILE || errno == ENFILE)) {
            return false;
        }
        if (file && readWhole(file) && parseThreadGroup(m_buffer) == pid) {
            m_pids.push_back(pid);
        }
    }
    std::inplace_merge(m_pids.begin(), m_pids.begin() + known, m_pids.end());
    return true;
}

// The PIDs of the processes now into m_pids, ascending.
void ProcessReader::listProcesses(DIR* folder) {
    const auto nowLastPid = handsOutPidsInTurn() ? readLastPid() : std::nullopt;
    const auto lastPid = std::exchange(m_lastPid, nowLastPid);
    const std::size_t tries = std::max(kLeastTries, m_entries.size() / kProcessesPerTry);
    const bool fewStarted = lastPid && nowLastPid && *nowLastPid >= *lastPid &&
                            static_cast<std::size_t>(*nowLastPid - *lastPid) <= tries;
    if (fewStarted && !std::exchange(m_listAgain, false) &&
        m_refreshes - m_listedAt < kListingPeriod && listStartedSince(*lastPid, *nowLastPid)) {
        return;
    }
    listPids(folder, m_pids);
    m_listedAt = m_refreshes;
}

std::vector<Process> ProcessReader::read() {
    return read(Clock::now());
}

std::vector<Process> ProcessReader::read(Clock::time_point now) {
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(m_root.c_str()));
    if (!folder && (errno == EMFILE || errno == ENFILE) && m_lastRead) {
        // Out of descriptors: the list as it was, the CPU shares of the next refresh covering
        // this one's interval too.
        m_listAgain = true;
        std::vector<Process> processes;
        processes.reserve(m_entries.size());
        for (const Entry& entry : m_entries) {
            processes.push_back(entry.process);
            processes.back().cpuPercent = 0;
        }
        return processes;
    }
    if (!folder) {
        m_entries.clear();
        m_held = 0;
        m_lastRead.reset();
        m_lastPid.reset();
        return {};
    }
    m_folder = ::dirfd(folder.get());
    if (!m_bootTime && readFile(m_folder, "stat")) {
        m_bootTime = parseBootTime(m_buffer);
    }
    ++m_refreshes;
    listProcesses(folder.get());

    const auto previousRead = std::exchange(m_lastRead, now);
    m_now = now;
    m_elapsedSeconds =
        previousRead ? std::chrono::duration<double>(now - *previousRead).count() : 0;

    std::vector<Entry> entries;
    entries.reserve(m_pids.size());
    m_statLimit = m_pids.size() * 2 <= m_heldLimit ? m_heldLimit : 0;
    m_open = m_held;
    m_held = 0;
    m_ended.clear();
    auto previous = m_entries.begin();
    auto shown = m_focus.shown.begin();
    char path[32];
    for (const pid_t pid : m_pids) {
        while (previous != m_entries.end() && previous->process.key.pid < pid) {
            m_ended.push_back(previous++->process.key.pid);
        }
        while (shown != m_focus.shown.end() && *shown < pid) {
            ++shown;
        }
        Visit visit{
            .pid = pid, .previous = nullptr, .extras = {}, .shown = false, .periodDue = false};
        if (previous != m_entries.end() && previous->process.key.pid == pid) {
            visit.previous = &*previous++;
        }
        visit.shown = shown != m_focus.shown.end() && *shown == pid;
        visit.extras =
            visit.shown ? m_focus.everyProcess | m_focus.shownProcesses : m_focus.everyProcess;
        visit.periodDue = (m_refreshes + static_cast<std::uint64_t>(pid)) % m_detailPeriod == 0;
        const auto pidEnd = std::to_chars(path, path + 16, pid).ptr;
        const auto before =
            visit.previous != nullptr ? std::optional(visit.previous->process.key) : std::nullopt;
        auto entry = this->visit(visit, path, pidEnd);
        if (before && (!entry || entry->process.key != *before)) {
            m_ended.push_back(pid);
        }
        if (entry) {
            entries.push_back(std::move(*entry));
        }
    }
    for (; previous != m_entries.end(); ++previous) {
        m_ended.push_back(previous->process.key.pid);
    }
    m_entries = std::move(entries);
    rereadOrphans(m_ended);
    m_folder = -1;

    std::vector<Process> processes;
    processes.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        processes.push_back(entry.process);
    }
    return processes;
}

}  // namespace telvix::process
