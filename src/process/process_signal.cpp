#include "process/process_signal.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "common/unique_fd.h"
#include "process/pid_parse.h"

namespace telvix::process {
namespace {

std::string who(std::string_view name, pid_t pid) {
    return std::string(name) + " (" + std::to_string(pid) + ")";
}

SignalError fromErrno(int error, std::string_view name, pid_t pid) {
    if (error == ESRCH) {
        return {SignalError::Kind::Gone, who(name, pid) + " has already ended"};
    }
    // strerrordesc_np: the English text whatever the locale.
    const char* const reason = ::strerrordesc_np(error);
    const std::string because = std::string(": ") + (reason ? reason : "unknown error");
    if (error == EPERM) {
        return {SignalError::Kind::NotAllowed, "Not allowed to end " + who(name, pid) + because};
    }
    return {SignalError::Kind::Failed, "Could not end " + who(name, pid) + because};
}

std::optional<std::uint64_t> startTicksOf(const std::filesystem::path& root, pid_t pid) {
    // One line. A process that ends between the open and the read fails the read; the stream
    // makes that no line, where reading its buffer directly would throw.
    std::ifstream in(root / std::to_string(pid) / "stat", std::ios::binary);
    std::string text;
    const auto stat = std::getline(in, text) ? parseStat(text) : std::nullopt;
    if (!stat || stat->pid != pid) {
        return std::nullopt;
    }
    return stat->startTicks;
}

// Through syscall(): Debian 12's <sys/pidfd.h> declares its wrappers without C linkage.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace

std::expected<void, SignalError> sendSignal(const std::filesystem::path& root,
                                            const ProcessKey& key, std::string_view name,
                                            Signal signal) {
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
    // The descriptor pins the process it was opened on: if the start time read after it still
    // matches, the signal cannot reach a process that took over the PID in between.
    const common::UniqueFd pidfd(openPidfd(key.pid));
    if (pidfd.get() < 0 && errno != ENOSYS) {
        return std::unexpected(fromErrno(errno, name, key.pid));
    }
    if (startTicksOf(root, key.pid) != key.startTicks) {
        return std::unexpected(fromErrno(ESRCH, name, key.pid));
    }
    const int number = signal == Signal::Kill ? SIGKILL : SIGTERM;
    const int result =
        pidfd.get() >= 0 ? signalPidfd(pidfd.get(), number) : ::kill(key.pid, number);
    if (result != 0) {
        return std::unexpected(fromErrno(errno, name, key.pid));
    }
    return {};
}

}  // namespace telvix::process
