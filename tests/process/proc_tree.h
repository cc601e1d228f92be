#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace telvix::process {

// What a fake /proc/<pid> says about its process.
struct FakeProcess {
    pid_t pid = 100;
    std::string comm = "worker";
    char state = 'S';
    pid_t ppid = 1;
    int tty = 0;
    std::uint32_t flags = 4194560;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    std::uint64_t cutime = 0;  // of the children it has waited for
    std::uint64_t cstime = 0;
    long priority = 20;
    int nice = 0;
    long threads = 1;
    std::uint64_t startTicks = 1000;
    std::uint64_t virtualBytes = 10485760;
    std::uint64_t residentPages = 256;
    uid_t uid = 1000;
    std::string cmdline = {};  // NUL-ended arguments, as the kernel writes them
};

// The stat line the kernel would write for process, all 52 fields.
std::string statLine(const FakeProcess& process);

// A stand-in for /proc in a temporary folder, removed with the tree: /proc/stat with a boot
// time of kBootSeconds and one folder per added process.
class ProcTree {
public:
    static constexpr std::int64_t kBootSeconds = 1766390000;  // 2025-12-22 07:53:20 UTC

    ProcTree();
    ~ProcTree();
    ProcTree(const ProcTree&) = delete;
    ProcTree& operator=(const ProcTree&) = delete;

    const std::filesystem::path& path() const { return m_root; }

    // Writes (or rewrites) stat, schedstat, status and cmdline of process.
    void add(const FakeProcess& process);
    // count processes with PIDs from first on, each with a short name and command line, and
    // io, statm and cgroup files.
    void addMany(int count, pid_t first = 1000);
    void write(pid_t pid, std::string_view file, std::string_view text);
    void removeFile(pid_t pid, std::string_view file);
    // Its files read empty, as those of a process that ended under open descriptors; the
    // folder stays, as between reading /proc and reading the process's files.
    void end(pid_t pid);
    void remove(pid_t pid);
    // Names the PIDs as handed out in turn, as /proc does: loadavg with lastPid as the last one
    // handed out, and "self" this process.
    void setLastPid(pid_t lastPid);
    // A thread of process, reached by its own ID as under /proc.
    void addThread(pid_t thread, const FakeProcess& process);

private:
    std::filesystem::path m_root;
};

}  // namespace telvix::process
