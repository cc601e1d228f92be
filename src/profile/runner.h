#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace telvix::profile {

// Why a command failed. SudoRequired is the one error recognised by kind, never by its text.
struct RunError {
    enum class Kind { SudoRequired, DeadlineExceeded, Failed };
    Kind kind = Kind::Failed;
    std::string message;

    friend bool operator==(const RunError&, const RunError&) = default;
};

// The last line of a row whose text was cut at 16 MiB.
inline constexpr std::string_view truncatedLine = "[output truncated at 16 MiB]";

// "sudo required"
extern const RunError ErrSudoRequired;

struct RunResult {
    std::string output;             // trimmed standard output, whatever the outcome
    std::optional<RunError> error;  // none on success
    bool truncated = false;         // the output or the error text shown was cut at 16 MiB
};

// Runs one program at a time with a deadline; no shell, standard input from /dev/null, the
// child in its own process group so the deadline kills everything it started. A program is
// looked up in the absolute entries of PATH, then in SystemFolders. Calls block the calling
// thread; any thread may call.
struct Runner {
    bool UseSudo = false;
    std::chrono::nanoseconds Timeout{0};  // <= 0 means 2 seconds
    std::stop_token Stop;                 // when requested, a running child is killed at once
    // Where Debian keeps administration tools, which an ordinary user's PATH lacks.
    std::vector<std::string> SystemFolders{"/usr/local/sbin", "/usr/sbin", "/sbin"};

    // The time each command is given: Timeout, or 2 seconds when that is not positive.
    std::chrono::nanoseconds timeout() const;

    RunResult runWithSudo(bool useSudo, const std::string& name,
                          const std::vector<std::string>& args) const;
    RunResult run(const std::string& name, const std::vector<std::string>& args) const;
    RunResult runRaw(const std::string& name, const std::vector<std::string>& args) const;

    // Report text for one command, never empty for a non-empty title; never fails.
    std::string tryRun(std::string_view title, const std::string& name,
                       const std::vector<std::string>& args) const;
    // As tryRun, never through sudo.
    std::string tryRunRaw(std::string_view title, const std::string& name,
                          const std::vector<std::string>& args) const;
};

}  // namespace telvix::profile
