#include "process/process_signal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "common/unique_fd.h"
#include "process/display_text.h"
#include "process/pid_parse.h"

namespace telvix::process {
namespace {

std::string who(std::string_view name, pid_t pid) {
    return std::string(name) + " (" + std::to_string(pid) + ")";
}

std::string_view verbOf(Signal signal) {
    switch (signal) {
        case Signal::Stop:
            return "stop";
        case Signal::Continue:
            return "continue";
        case Signal::Terminate:
        case Signal::Kill:
            break;
    }
    return "end";
}

// verb as in "Could not <verb> name (pid)".
SignalError fromErrno(int error, std::string_view verb, std::string_view name, pid_t pid) {
    if (error == ESRCH) {
        return {SignalError::Kind::Gone, who(name, pid) + " has already ended"};
    }
    // strerrordesc_np: the English text whatever the locale.
    const char* const reason = ::strerrordesc_np(error);
    const std::string because = std::string(": ") + (reason ? reason : "unknown error");
    if (error == EPERM || error == EACCES) {
        return {SignalError::Kind::NotAllowed,
                "Not allowed to " + std::string(verb) + " " + who(name, pid) + because};
    }
    return {SignalError::Kind::Failed,
            "Could not " + std::string(verb) + " " + who(name, pid) + because};
}

std::optional<StatFields> statOf(const std::filesystem::path& root, pid_t pid) {
    // One line. A process that ends between the open and the read fails the read; the stream
    // makes that no line, where reading its buffer directly would throw.
    std::ifstream in(root / std::to_string(pid) / "stat", std::ios::binary);
    std::string text;
    auto stat = std::getline(in, text) ? parseStat(text) : std::nullopt;
    if (!stat || stat->pid != pid) {
        return std::nullopt;
    }
    return stat;
}

std::string exitedMessage(const std::filesystem::path& root, std::string_view name, pid_t pid,
                          pid_t parentPid) {
    const auto parent = statOf(root, parentPid);
    const std::string parentName = parent ? escapeForDisplay(parent->comm) + " " : "";
    return who(name, pid) + " has already exited and waits for its parent " + parentName + "(" +
           std::to_string(parentPid) + ") to collect it";
}

// Through syscall(): Debian 12's <sys/pidfd.h> declares its wrappers without C linkage.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

int numberOf(Signal signal) {
    switch (signal) {
        case Signal::Kill:
            return SIGKILL;
        case Signal::Stop:
            return SIGSTOP;
        case Signal::Continue:
            return SIGCONT;
        case Signal::Terminate:
            break;
    }
    return SIGTERM;
}

}  // namespace

std::expected<void, SignalError> checkTarget(const std::filesystem::path& root,
                                             const ProcessKey& key, std::string_view name) {
    // kill() takes 0 and negative PIDs for whole process groups: never wanted here.
    if (key.pid <= 0) {
        return std::unexpected(
            SignalError{SignalError::Kind::Failed, who(name, key.pid) + " is not a process"});
    }
    if (key.pid == 1) {
        return std::unexpected(SignalError{SignalError::Kind::Protected,
                                           who(name, key.pid) + " starts and ends the system"});
    }
    if (key.pid == ::getpid()) {
        return std::unexpected(SignalError{SignalError::Kind::Protected,
                                           who(name, key.pid) + " is this program itself"});
    }
    const auto stat = statOf(root, key.pid);
    if (!stat || stat->startTicks != key.startTicks) {
        return std::unexpected(
            SignalError{SignalError::Kind::Gone, who(name, key.pid) + " has already ended"});
    }
    if (stat->state == 'Z') {
        return std::unexpected(SignalError{SignalError::Kind::Exited,
                                           exitedMessage(root, name, key.pid, stat->parentPid)});
    }
    return {};
}

std::expected<void, SignalError> sendSignal(const std::filesystem::path& root,
                                            const ProcessKey& key, std::string_view name,
                                            Signal signal) {
    if (key.pid <= 0) {
        return checkTarget(root, key, name);
    }
    // The descriptor pins the process it was opened on: if the start time read after it still
    // matches, the signal cannot reach a process that took over the PID in between.
    const common::UniqueFd pidfd(openPidfd(key.pid));
    if (pidfd.get() < 0 && errno != ENOSYS) {
        return std::unexpected(fromErrno(errno, verbOf(signal), name, key.pid));
    }
    if (auto allowed = checkTarget(root, key, name); !allowed) {
        return allowed;
    }
    const int number = numberOf(signal);
    const int result =
        pidfd.get() >= 0 ? signalPidfd(pidfd.get(), number) : ::kill(key.pid, number);
    if (result != 0) {
        return std::unexpected(fromErrno(errno, verbOf(signal), name, key.pid));
    }
    return {};
}

std::expected<void, SignalError> setNice(const std::filesystem::path& root, const ProcessKey& key,
                                         std::string_view name, int nice) {
    if (auto allowed = checkTarget(root, key, name); !allowed) {
        return allowed;
    }
    // setpriority() has no descriptor to pin the process by; a PID reused in the instant
    // between the check and the call is found by the check after it.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(key.pid), nice) != 0) {
        return std::unexpected(fromErrno(errno, "change the priority of", name, key.pid));
    }
    if (auto still = checkTarget(root, key, name); !still) {
        return still;
    }
    return {};
}

}  // namespace telvix::process
