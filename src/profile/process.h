#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace telvix::profile {

// How one child process ended, with everything it wrote.
struct ProcessOutcome {
    enum class End { Exited, Signaled, StartFailed, DeadlineExceeded, Stopped };
    End end = End::Exited;
    int code = 0;  // exit status (Exited), signal number (Signaled) or errno (StartFailed)
    std::string out;
    std::string err;
};

// Starts argv[0], looked up along PATH, with argv[1..] as its arguments: no shell, the
// inherited environment, standard input from /dev/null, the child leading a process group of
// its own. Returns when the child has exited and both streams are at end of file, or at the
// deadline or a stop request, whichever comes first. Whatever is left of the group is killed
// on every way out, so neither the child nor a grandchild outlives the call. argv must not be
// empty. Blocks the calling thread; any thread may call.
ProcessOutcome runProcess(const std::vector<std::string>& argv,
                          std::chrono::steady_clock::time_point deadline, std::stop_token stop);

}  // namespace telvix::profile
