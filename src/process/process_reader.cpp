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

ProcessReader::ProcessReader(std::filesystem::path root, UserNames users, KernelUnits units)
    : m_root(std::move(root)), m_users(std::move(users)), m_units(units) {
    rlimit limit{};
    m_heldLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                      ? static_cast<std::size_t>(limit.rlim_cur / 2)
                      : 512;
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

// A process that has ended fails the open (ENOENT) or the read.
bool ProcessReader::readFile(int folder, const char* name, std::size_t limit) {
    const File file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return file && readWhole(file, limit);
}

// Reads status and cmdline of the process whose folder path names up to pidEnd.
bool ProcessReader::readDetails(int folder, char* path, char* pidEnd, const std::string& comm,
                                Entry& entry) {
    std::copy_n("/status", 8, pidEnd);
    const auto uid = readFile(folder, path) ? parseEffectiveUid(m_buffer) : std::nullopt;
    std::copy_n("/cmdline", 9, pidEnd);
    if (!uid || !readFile(folder, path, kCommandLineLimit + 1)) {
        return false;
    }
    entry.uid = *uid;
    const auto joined = joinCommandLine(m_buffer);
    if (joined.empty()) {
        entry.commandLine = "[" + escapeForDisplay(comm) + "]";
    } else if (m_buffer.size() > kCommandLineLimit) {
        entry.commandLine = escapeForDisplay(leadingCharacters(joined, kCommandLineLimit)) + "…";
    } else {
        entry.commandLine = escapeForDisplay(joined);
    }
    return true;
}

// previous is the entry of the same process from the last refresh, or null for one first seen.
void ProcessReader::readExtras(int folder, char* path, char* pidEnd, bool detailsDue,
                               Entry* previous, double elapsedSeconds, Entry& entry,
                               Process& process) {
    if (m_extras.sharedMemory) {
        std::copy_n("/statm", 7, pidEnd);
        if (const auto pages = readFile(folder, path) ? parseSharedPages(m_buffer) : std::nullopt) {
            process.sharedBytes = *pages * static_cast<std::uint64_t>(m_units.pageSize);
        }
    }
    if (m_extras.diskIo) {
        // Another user's io is closed to all but root: its rates stay unknown, never 0.
        if (m_extras.diskIoOfRunningOnly && previous != nullptr && previous->io &&
            previous->cpuTicks == entry.cpuTicks) {
            entry.io = previous->io;
        } else {
            std::copy_n("/io", 4, pidEnd);
            entry.io = readFile(folder, path) ? parseIo(m_buffer) : std::nullopt;
        }
        if (entry.io) {
            process.diskBytes = entry.io->readBytes + entry.io->writtenBytes;
            // Like CPU time: a process first seen after the first refresh did all of its I/O
            // within the interval; one whose io was not read before starts at 0.
            const auto before = previous != nullptr ? previous->io : std::optional(IoCounters{});
            const auto rate = [&](std::uint64_t now, std::uint64_t then) {
                return elapsedSeconds > 0 && before && now > then
                           ? static_cast<double>(now - then) / elapsedSeconds
                           : 0.0;
            };
            process.diskReadRate = rate(entry.io->readBytes, before ? before->readBytes : 0);
            process.diskWriteRate = rate(entry.io->writtenBytes, before ? before->writtenBytes : 0);
        }
    }
    if (m_extras.controlGroup) {
        if (detailsDue || previous == nullptr || !previous->controlGroupRead) {
            std::copy_n("/cgroup", 8, pidEnd);
            entry.controlGroup =
                readFile(folder, path) ? parseControlGroup(m_buffer) : std::nullopt;
        } else {
            entry.controlGroup = std::move(previous->controlGroup);
        }
        entry.controlGroupRead = true;
        if (entry.controlGroup) {
            process.controlGroup = escapeForDisplay(*entry.controlGroup);
            process.unit = escapeForDisplay(unitOfControlGroup(*entry.controlGroup));
        }
    }
}

std::vector<Process> ProcessReader::read() {
    return read(std::chrono::steady_clock::now());
}

std::vector<Process> ProcessReader::read(std::chrono::steady_clock::time_point now) {
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(m_root.c_str()));
    if (!folder) {
        m_entries.clear();
        m_held = 0;
        m_lastRead.reset();
        return {};
    }
    const int folderFd = ::dirfd(folder.get());
    if (!m_bootTime && readFile(folderFd, "stat")) {
        m_bootTime = parseBootTime(m_buffer);
    }
    listPids(folder.get(), m_pids);

    const auto previousRead = std::exchange(m_lastRead, now);
    const double elapsedSeconds =
        previousRead ? std::chrono::duration<double>(now - *previousRead).count() : 0;
    ++m_refreshes;

    std::vector<Process> processes;
    processes.reserve(m_pids.size());
    std::vector<Entry> entries;
    entries.reserve(m_pids.size());
    auto previous = m_entries.begin();
    std::size_t held = 0;
    std::size_t opened = 0;
    char path[32];
    for (const pid_t pid : m_pids) {
        while (previous != m_entries.end() && previous->key.pid < pid) {
            ++previous;
        }
        const auto pidEnd = std::to_chars(path, path + 16, pid).ptr;
        std::copy_n("/stat", 6, pidEnd);
        Entry entry;
        if (previous != m_entries.end() && previous->key.pid == pid && previous->stat &&
            readWhole(previous->stat)) {
            if (held < m_heldLimit) {
                entry.stat = std::move(previous->stat);
            }
        } else {
            File file(::openat(folderFd, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            if (!file || !readWhole(file)) {
                continue;
            }
            // The previous refresh's files stay open until its entries go, so they count too.
            if (held < m_heldLimit && m_held + opened < m_heldLimit) {
                entry.stat = std::move(file);
                ++opened;
            }
        }
        auto stat = parseStat(m_buffer);
        if (!stat || stat->pid != pid) {
            continue;
        }
        const ProcessKey key{pid, stat->startTicks};
        const bool known = previous != m_entries.end() && previous->key == key;
        entry.key = key;
        entry.cpuTicks = stat->cpuTicks;
        const bool detailsDue =
            !known || previous->comm != stat->comm ||
            (m_refreshes + static_cast<std::uint64_t>(pid)) % kDetailPeriod == 0;
        if (detailsDue) {
            if (!readDetails(folderFd, path, pidEnd, stat->comm, entry)) {
                continue;
            }
        } else {
            entry.uid = previous->uid;
            entry.commandLine = std::move(previous->commandLine);
        }

        Process& process = processes.emplace_back();
        process.key = key;
        process.parentPid = stat->parentPid;
        process.name = escapeForDisplay(stat->comm);
        process.uid = entry.uid;
        process.user = m_users.name(entry.uid);
        process.commandLine = entry.commandLine;
        process.cpuSeconds =
            static_cast<double>(stat->cpuTicks) / static_cast<double>(m_units.ticksPerSecond);
        process.childCpuSeconds =
            static_cast<double>(stat->childCpuTicks) / static_cast<double>(m_units.ticksPerSecond);
        process.residentBytes = stat->residentPages * static_cast<std::uint64_t>(m_units.pageSize);
        process.virtualBytes = stat->virtualBytes;
        process.threads = stat->threads;
        process.nice = stat->nice;
        process.priority = stat->priority;
        process.state = stat->state;
        process.kernelThread = stat->kernelThread();
        process.terminal = terminalName(stat->terminal);
        readExtras(folderFd, path, pidEnd, detailsDue, known ? &*previous : nullptr, elapsedSeconds,
                   entry, process);
        if (m_bootTime) {
            process.started = *m_bootTime + sinceBoot(stat->startTicks, m_units.ticksPerSecond);
        }
        // A process first seen after the first refresh started within the interval, so all of
        // its CPU time falls in it.
        if (elapsedSeconds > 0) {
            const std::uint64_t before = known ? previous->cpuTicks : 0;
            const std::uint64_t ticks = stat->cpuTicks > before ? stat->cpuTicks - before : 0;
            process.cpuPercent = static_cast<double>(ticks) /
                                 static_cast<double>(m_units.ticksPerSecond) / elapsedSeconds * 100;
        }
        entry.comm = std::move(stat->comm);
        held += entry.stat ? 1 : 0;
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
    m_held = held;
    return processes;
}

}  // namespace telvix::process
