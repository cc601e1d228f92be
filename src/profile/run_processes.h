#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

namespace telvix::profile {

// One process found in /proc, held by a pidfd where the kernel has them, so that a signal
// never reaches another process that took its number since.
class ProcessHandle {
public:
    ProcessHandle(pid_t pid, common::UniqueFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}

    pid_t pid() const { return m_pid; }
    void signal(int number) const;
    bool hasEnded() const;
    int pidfd() const { return m_pidfd.get(); }

private:
    pid_t m_pid;
    common::UniqueFd m_pidfd;
};

// The processes a tool started that may have left its process group (setsid) but still belong
// to the run: the descendants of root, found through each process's parent, and the processes
// that hold one of the pipes (by inode) the run reads. Neither this process nor root is among
// them. Look while root still runs: once it has ended its children have another parent, and
// only the pipes still tell. procRoot is "/proc" but for tests.
std::vector<ProcessHandle> escapedProcesses(std::optional<pid_t> root,
                                            const std::vector<ino_t>& pipes,
                                            const std::string& procRoot = "/proc");

// Returns when every one of processes has ended, or at until.
void waitForEnd(const std::vector<ProcessHandle>& processes,
                std::chrono::steady_clock::time_point until);

}  // namespace telvix::profile
