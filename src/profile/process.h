#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace telvix::profile {

// The most of one stream a run keeps; the rest is read and thrown away.
inline constexpr std::size_t streamLimit = std::size_t{16} << 20;

// How one child process ended, with what it wrote (at most streamLimit bytes per stream, cut
// at a UTF-8 character boundary).
struct ProcessOutcome {
    enum class End { Exited, Signaled, StartFailed, DeadlineExceeded, Stopped };
    End end = End::Exited;
    int code = 0;  // exit status (Exited), signal number (Signaled) or errno (StartFailed)
    std::string out;
    std::string err;
    bool outCut = false;  // the child wrote more than streamLimit to standard output
    bool errCut = false;  // ... to standard error
};

// Starts argv[0], found by findProgram in folders, with argv[1..] as its arguments. No shell, the
// inherited environment with LC_ALL=C.UTF-8 in place of the user's locale variables (LANG,
// LANGUAGE, LC_*), standard input from /dev/null, the child leading a process group of its
// own. Returns when the child has exited and both streams are at end of file, or at the deadline or
// a stop request, whichever comes first. Whatever is left of the group is killed on every way out,
// so neither the child nor a grandchild outlives the call; at the deadline or a stop the group
// first gets SIGTERM and a short grace, which lets sudo end the command it runs as another user.
// Processes the child moved out of its group (setsid) end there too: its descendants, and what
// still holds its output pipes.
// argv must not be empty. Blocks the calling thread; any thread may call.
ProcessOutcome runProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& folders,
                          std::chrono::steady_clock::time_point deadline, std::stop_token stop);

}  // namespace telvix::profile
