/*
 * Finds the processes that belong to a run by reading /proc, and lets the caller signal them and
 * wait for their end. escapedProcesses takes one snapshot of pids, parents and start times, walks
 * down from root, adds the holders of the pipes, and only then opens a handle for each pid found.
 * As a pid may be reused in between, the start time from the snapshot is compared again when the
 * handle is made. Processes come and go during the scan, so one that vanishes is left out and is
 * no error.
 */
#include "profile/run_processes.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace telvix::profile {
namespace {

struct ProcStat {
    pid_t parent = 0;
    unsigned long long startTime = 0;  // clock ticks after boot; tells a reused pid apart
};

// /proc/<pid>/stat: "pid (comm) state ppid pgrp ... starttime ...", starttime the 22nd field;
// comm may hold spaces and parentheses, so the fields are counted after its last ')'.
std::optional<ProcStat> readStat(const std::string& procRoot, pid_t pid) {
    // One line. A process that ends between the open and the read fails the read; the stream
    // makes that no text, where reading its buffer directly would throw.
    std::ifstream file(procRoot + "/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(text).substr(close + 1);
    ProcStat stat;
    // In "7 (a) b) S 1 ..." the last ')' ends the name, so "S" is field 3 and "1" is field 4, the
    // parent.
    for (int field = 3; field <= 22; ++field) {
        const auto start = rest.find_first_not_of(' ');
        // A line that ends before field 22 gives no result, so a returned ProcStat has a start
        // time that was really read.
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(start);
        // For the last value on the line find returns npos; the minimum turns that into the
        // remaining length, so the cut below stays in range.
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view value = rest.substr(0, end);
        if (field == 4) {
            std::from_chars(value.data(), value.data() + value.size(), stat.parent);
        } else if (field == 22 &&
                   std::from_chars(value.data(), value.data() + value.size(), stat.startTime).ec !=
                       std::errc{}) {
            return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return stat;
}

std::vector<pid_t> listPids(const std::string& procRoot) {
    std::vector<pid_t> pids;
    const auto close = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close)> dir(::opendir(procRoot.c_str()), close);
    if (!dir) {
        return pids;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        pid_t pid = 0;
        const std::string_view name = entry->d_name;
        // The whole name must be a number: "42" passes, "self" does not. A number too large for
        // pid_t leaves pid at 0, which the second test drops.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr ==
                name.data() + name.size() &&
            pid > 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

// Compares the link text of each open descriptor with names. A process whose fd folder cannot be
// opened counts as holding none.
bool holdsAPipe(const std::string& procRoot, pid_t pid, const std::set<std::string>& names) {
    const std::string folder = procRoot + "/" + std::to_string(pid) + "/fd";
    const auto close = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close)> dir(::opendir(folder.c_str()), close);
    if (!dir) {
        return false;
    }
    char target[64];
    while (const dirent* entry = ::readdir(dir.get())) {
        // readlinkat writes no terminating null, so the string is built from n. A long path is cut
        // at 63 bytes, still longer than any "pipe:[...]" name, so it cannot match by being cut.
        const ssize_t n =
            ::readlinkat(::dirfd(dir.get()), entry->d_name, target, sizeof target - 1);
        if (n > 0 && names.contains(std::string(target, static_cast<std::size_t>(n)))) {
            return true;
        }
    }
    return false;
}

// A pidfd for pid, when pid still names the process that was seen.
std::optional<ProcessHandle> hold(const std::string& procRoot, pid_t pid,
                                  unsigned long long startTime) {
    // The pidfd is opened before the start time is read again. It stays tied to the process that
    // has the pid now, and an unchanged start time shows this is the one from the snapshot;
    // checked the other way round, the pid could change owner between the two steps. A kernel
    // without the call (ENOSYS) goes on with the bare pid.
    common::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd && errno != ENOSYS) {
        return std::nullopt;  // gone already
    }
    const auto now = readStat(procRoot, pid);
    if (!now || now->startTime != startTime) {
        return std::nullopt;
    }
    return ProcessHandle(pid, std::move(pidfd));
}

}  // namespace

void ProcessHandle::signal(int number) const {
    if (m_pidfd) {
        ::syscall(SYS_pidfd_send_signal, m_pidfd.get(), number, nullptr, 0);
    } else {
        ::kill(m_pid, number);
    }
}

// A pidfd turns readable as soon as the process ends, even before its parent reaps it. The
// fallback's signal 0 delivers nothing and only tests the pid, so an unreaped process still counts
// as running there.
bool ProcessHandle::hasEnded() const {
    if (m_pidfd) {
        pollfd ended{.fd = m_pidfd.get(), .events = POLLIN, .revents = 0};
        return ::poll(&ended, 1, 0) > 0;
    }
    return ::kill(m_pid, 0) != 0;
}

void waitForEnd(const std::vector<ProcessHandle>& processes,
                std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    // Waiting for one process after another costs no extra time: those that end meanwhile are
    // passed at once, and all share the same limit.
    for (const auto& process : processes) {
        while (!process.hasEnded()) {
            // Rounded up, so 0.4 ms left still waits 1 ms; cut down to 0 it would return before
            // until.
            const auto left = ceil<milliseconds>(until - steady_clock::now()).count();
            if (left <= 0) {
                return;
            }
            // A pidfd wakes the wait when its process ends; without one, look again soon.
            pollfd ended{.fd = process.pidfd(), .events = POLLIN, .revents = 0};
            ::poll(&ended, process.pidfd() >= 0 ? 1 : 0,
                   static_cast<int>(std::min<long long>(left, process.pidfd() >= 0 ? left : 10)));
        }
    }
}

std::vector<ProcessHandle> escapedProcesses(std::optional<pid_t> root,
                                            const std::vector<ino_t>& pipes,
                                            const std::string& procRoot) {
    std::map<pid_t, ProcStat> stats;
    std::multimap<pid_t, pid_t> children;
    for (const pid_t pid : listPids(procRoot)) {
        if (const auto stat = readStat(procRoot, pid)) {
            stats.emplace(pid, *stat);
            children.emplace(stat->parent, pid);
        }
    }
    std::set<pid_t> found;
    std::vector<pid_t> next;
    if (root) {
        next.push_back(*root);
    }
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            // Only a pid seen for the first time is expanded. Parents read at different moments
            // could form a loop, and this ends the walk all the same.
            if (found.insert(it->second).second) {
                next.push_back(it->second);
            }
        }
    }
    std::set<std::string> pipeNames;
    for (const ino_t inode : pipes) {
        pipeNames.insert("pipe:[" + std::to_string(inode) + "]");
    }
    const pid_t self = ::getpid();
    for (const auto& [pid, stat] : stats) {
        // Reading every fd folder is costly, so it is done only when there are pipes to look for
        // and only for processes the walk did not find.
        if (!pipeNames.empty() && pid != self && !found.contains(pid) &&
            holdsAPipe(procRoot, pid, pipeNames)) {
            found.insert(pid);
        }
    }
    if (root) {
        found.erase(*root);
    }
    found.erase(self);
    std::vector<ProcessHandle> handles;
    for (const pid_t pid : found) {
        // Every pid in found came from stats, so this lookup never adds an empty entry.
        if (auto handle = hold(procRoot, pid, stats[pid].startTime)) {
            handles.push_back(std::move(*handle));
        }
    }
    return handles;
}

}  // namespace telvix::profile
