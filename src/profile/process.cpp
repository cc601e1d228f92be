#include "profile/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/open_file_limit.h"
#include "common/unique_fd.h"
#include "profile/run_processes.h"
#include "profile/tool_path.h"

extern char** environ;

namespace telvix::profile {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// How long a group has to end on SIGTERM before it gets SIGKILL.
constexpr auto killGrace = 250ms;

using common::UniqueFd;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Close-on-exec, so a child spawned by another thread at the same time never inherits our
// ends and keeps them open.
bool openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

// The inherited environment with the C locale in place of the user's: the tools' messages and
// numbers ("5192.24", not "5192,24") are the profile's data, the same in every language.
std::vector<std::string> toolEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("LANG=") && !text.starts_with("LANGUAGE=") &&
            !text.starts_with("LC_")) {
            entries.emplace_back(text);
        }
    }
    entries.emplace_back("LC_ALL=C.UTF-8");
    return entries;
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Leaves the child a zombie, so its pid (which is the group id) cannot be reused before the
// group is killed.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// What the child does between vfork and exec, all made ready beforehand: it runs in our memory
// while we wait for it, so it makes system calls only.
struct ChildPlan {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* environment = nullptr;
    int outFd = -1;
    int errFd = -1;
    std::optional<rlimit> openFiles;
    int reportFd = -1;  // close-on-exec: why it did not start, or end of file once it did
};

// Standard input from /dev/null, output and error into the pipes, nothing else open: descriptors
// someone opened without close-on-exec stay ours too.
bool redirectStreams(const ChildPlan& plan) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || (in != STDIN_FILENO && (::dup2(in, STDIN_FILENO) < 0 || ::close(in) != 0))) {
        return false;
    }
    for (const auto& [from, to] :
         {std::pair{plan.outFd, STDOUT_FILENO}, std::pair{plan.errFd, STDERR_FILENO}}) {
        // A descriptor duplicated onto itself would keep its close-on-exec.
        if (from == to ? ::fcntl(to, F_SETFD, 0) != 0 : ::dup2(from, to) < 0) {
            return false;
        }
    }
    // All but the report, which closes as the tool starts.
    const auto report = static_cast<unsigned>(plan.reportFd);
    if ((report == STDERR_FILENO + 1 || ::close_range(STDERR_FILENO + 1, report - 1, 0) == 0) &&
        ::close_range(report + 1, ~0U, 0) == 0) {
        return true;
    }
    rlimit limit{};
    if (errno != ENOSYS || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    for (rlim_t fd = STDERR_FILENO + 1; fd < limit.rlim_cur; ++fd) {
        if (fd != report) {
            ::close(static_cast<int>(fd));
        }
    }
    return true;
}

// Every signal at its default and none blocked (our own mask and ignored signals, SIGPIPE say,
// are no business of the tool), a process group of its own, and the open file limit this program
// was started with rather than the raised one.
[[noreturn]] void becomeTool(const ChildPlan& plan) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        ::sigaction(number, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    if (::setpgid(0, 0) == 0 && redirectStreams(plan) &&
        (!plan.openFiles || ::setrlimit(RLIMIT_NOFILE, &*plan.openFiles) == 0) &&
        ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0) {
        ::execve(plan.program, plan.argv, plan.environment);
    }
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(plan.reportFd, &error, sizeof error);
    ::_exit(127);
}

// Starts program with argv and the tools' environment, its output and error into outFd and
// errFd; 0 and the child's pid, or the errno that kept it from starting.
int spawn(pid_t& pid, const std::string& program, const std::vector<std::string>& argv, int outFd,
          int errFd) {
    const std::vector<char*> cargv = pointersTo(argv);
    const std::vector<std::string> environment = toolEnvironment();
    const std::vector<char*> cenv = pointersTo(environment);
    Pipe report;
    if (!openPipe(report)) {
        return errno;
    }
    const ChildPlan plan{.program = program.c_str(),
                         .argv = cargv.data(),
                         .environment = cenv.data(),
                         .outFd = outFd,
                         .errFd = errFd,
                         .openFiles = common::startedProgramsOpenFileLimit(),
                         .reportFd = report.write.get()};
    // No handler of ours may run in the child, which shares our memory until it execs.
    sigset_t all;
    sigset_t ours;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &ours);
    const pid_t child = ::vfork();
    if (child == 0) {
        becomeTool(plan);
    }
    // The child's failed calls wrote our errno.
    const int forkError = child < 0 ? errno : 0;
    ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
    if (child < 0) {
        return forkError;
    }
    report.write.reset();
    int error = 0;
    ssize_t n = 0;
    do {
        n = ::read(report.read.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof error) {
        reap(child);
        return error;
    }
    pid = child;
    return 0;
}

void killGroupAndReap(pid_t pid, int& status) {
    ::kill(-pid, SIGKILL);
    status = reap(pid);
}

// The length of text without a multi-byte character cut off at its end.
std::size_t wholeCharacters(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return text.size();
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.size() - start + 1 < length ? start - 1 : text.size();
}

// Reads what is there, keeping up to streamLimit bytes; closes the descriptor at end of file
// or on a read error.
void drain(UniqueFd& fd, std::string& sink, bool& cut) {
    char buffer[65536];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
        if (cut) {
            return;
        }
        const auto room = streamLimit - sink.size();
        const auto take = std::min(static_cast<std::size_t>(n), room);
        if (sink.capacity() - sink.size() < take) {
            // Grow as the string would, but never past the limit: a flood then holds one
            // buffer of streamLimit, not a copy on its way to twice that.
            sink.reserve(std::min(std::max(2 * sink.capacity(), sink.size() + take), streamLimit));
        }
        sink.append(buffer, take);
        if (static_cast<std::size_t>(n) > room) {
            cut = true;
            sink.resize(wholeCharacters(sink));
        }
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fd.reset();
    }
}

int pollTimeout(steady_clock::time_point deadline, bool canWakeOnExit) {
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    // Without a pidfd an exit shows only once the pipes close; look again now and then.
    const long long cap = canWakeOnExit ? INT_MAX : 10;
    return static_cast<int>(std::clamp<long long>(left, 0, cap));
}

// The inodes of the pipes whose read ends are still open: what holds their write ends belongs
// to the run.
std::vector<ino_t> openPipes(std::initializer_list<const UniqueFd*> readEnds) {
    std::vector<ino_t> inodes;
    for (const UniqueFd* fd : readEnds) {
        struct stat info {};
        if (*fd && ::fstat(fd->get(), &info) == 0) {
            inodes.push_back(info.st_ino);
        }
    }
    return inodes;
}

void signalAll(const std::vector<ProcessHandle>& processes, int number) {
    for (const auto& process : processes) {
        process.signal(number);
    }
}

// sudo passes SIGTERM on to the command it runs, which may be in a session of its own (use_pty)
// or belong to root, where our SIGKILL of the group cannot reach it. What the tool moved out of
// the group with setsid is found while the child still runs, and ended with the group.
void endGroup(pid_t pid, const UniqueFd& exitFd, const std::vector<ino_t>& pipes, int& status) {
    const auto escaped = escapedProcesses(pid, pipes);
    ::kill(-pid, SIGTERM);
    signalAll(escaped, SIGTERM);
    const auto until = steady_clock::now() + killGrace;
    while (!hasExited(pid) && steady_clock::now() < until) {
        pollfd fd{exitFd.get(), POLLIN, 0};
        ::poll(&fd, exitFd ? 1 : 0, pollTimeout(until, static_cast<bool>(exitFd)));
    }
    killGroupAndReap(pid, status);
    signalAll(escaped, SIGKILL);
}

// The child is gone, but something it started outside its group still holds the pipes.
void endPipeHolders(const std::vector<ino_t>& pipes) {
    const auto holders = escapedProcesses(std::nullopt, pipes);
    signalAll(holders, SIGTERM);
    waitForEnd(holders, steady_clock::now() + killGrace);
    signalAll(holders, SIGKILL);
}

}  // namespace

ProcessOutcome runProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& folders,
                          steady_clock::time_point deadline, std::stop_token stop) {
    ProcessOutcome result;
    Pipe outPipe;
    Pipe errPipe;
    int rc = 0;
    if (!openPipe(outPipe) || !openPipe(errPipe)) {
        rc = errno;
    }
    const auto program = findProgram(argv.front(), folders);
    rc = rc ? rc : (program ? 0 : program.error());
    pid_t pid = -1;
    rc = rc ? rc : spawn(pid, *program, argv, outPipe.write.get(), errPipe.write.get());
    outPipe.write.reset();
    errPipe.write.reset();
    if (rc != 0) {
        result.end = ProcessOutcome::End::StartFailed;
        result.code = rc;
        return result;
    }

    const UniqueFd exitFd{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    const UniqueFd wakeFd{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    const std::stop_callback onStop(stop, [fd = wakeFd.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    });

    UniqueFd& out = outPipe.read;
    UniqueFd& err = errPipe.read;
    bool reaped = false;
    int status = 0;
    for (;;) {
        if (!reaped && hasExited(pid)) {
            // Anything the child left running in its group would hold the pipes open.
            killGroupAndReap(pid, status);
            reaped = true;
        }
        if (reaped && !out && !err) {
            break;
        }
        if (stop.stop_requested()) {
            result.end = ProcessOutcome::End::Stopped;
            break;
        }
        if (steady_clock::now() >= deadline) {
            result.end = ProcessOutcome::End::DeadlineExceeded;
            break;
        }
        pollfd fds[4];
        nfds_t count = 0;
        for (const UniqueFd* fd : std::initializer_list<const UniqueFd*>{&out, &err, &wakeFd}) {
            if (*fd) {
                fds[count++] = {fd->get(), POLLIN, 0};
            }
        }
        if (!reaped && exitFd) {
            fds[count++] = {exitFd.get(), POLLIN, 0};
        }
        if (::poll(fds, count, pollTimeout(deadline, reaped || exitFd)) <= 0) {
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == out.get()) {
                drain(out, result.out, result.outCut);
            } else if (fds[i].fd == err.get()) {
                drain(err, result.err, result.errCut);
            }
        }
    }
    if (!reaped) {
        const auto pipes = openPipes({&out, &err});
        // A child we may not signal (one that became root) still sees its reader go away.
        out.reset();
        err.reset();
        endGroup(pid, exitFd, pipes, status);
    } else if (out || err) {
        endPipeHolders(openPipes({&out, &err}));
    }
    if (result.end == ProcessOutcome::End::Exited) {
        if (WIFSIGNALED(status)) {
            result.end = ProcessOutcome::End::Signaled;
            result.code = WTERMSIG(status);
        } else {
            result.code = WEXITSTATUS(status);
        }
    }
    return result;
}

}  // namespace telvix::profile
