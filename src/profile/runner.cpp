/*
 * Runs a command, directly or through sudo, and turns its outcome into a RunResult or a report
 * row. Every call goes through runWithSudo, which builds the argument list and the deadline,
 * starts the process and passes any outcome but exit status 0 to failure, where one message is
 * chosen. The try methods then hand the result to reportText. Errors travel as values beside the
 * output, so what a failed command printed is kept.
 */
#include "profile/runner.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "profile/process.h"
#include "profile/tool_path.h"

namespace telvix::profile {

const RunError ErrSudoRequired{RunError::Kind::SudoRequired, "sudo required"};

namespace {

using namespace std::chrono_literals;

// What sudo -n writes when it will not run the command without credentials.
constexpr std::string_view sudoRefusals[] = {"a password is required", "may not run sudo"};

// Replaces the error's own short message in a report row; reportText chooses it by the error's
// kind.
constexpr std::string_view sudoRequiredText =
    "sudo required (run `sudo -v` in a terminal, then Refresh)";

// PATH as execvp reads it: the system's default when it is unset.
std::string inheritedPath() {
    // A PATH that is set but empty is returned as it is; the default below is only for an unset
    // one.
    if (const char* path = std::getenv("PATH")) {
        return path;
    }
    // confstr counts the terminating null: for "/bin:/usr/bin" it returns 14, and the last
    // character is removed again below. It returns 0 when there is no value, which leaves path
    // empty.
    std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (!path.empty()) {
        ::confstr(_CS_PATH, path.data(), path.size());
        path.pop_back();
    }
    return path;
}

// Trims in place, so a large output is never copied.
std::string trimmed(std::string text) {
    // kept must point into text, as the offset is the distance between the two. The tail is cut
    // first because that leaves the offset valid: "  ab " becomes "  ab", then "ab".
    const std::string_view kept = common::trimSpace(text);
    const auto front = static_cast<std::size_t>(kept.data() - text.data());
    text.resize(front + kept.size());
    text.erase(0, front);
    return text;
}

// sudo names a program it cannot find in one line of its own: "sudo: NAME: command not found".
bool sudoFoundNoProgram(std::string_view errText, std::string_view name) {
    const std::string line = "sudo: " + std::string(name) + ": command not found";
    // With "<=" an empty text gets one pass, and a last line without a newline is still compared;
    // start then moves past the size and the loop ends.
    for (std::size_t start = 0; start <= errText.size();) {
        const auto end = std::min(errText.find('\n', start), errText.size());
        if (common::trimSpace(errText.substr(start, end - start)) == line) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// ENOENT gets its own wording because the system's message would not say that a search was made.
std::string startFailure(const std::string& program, int error) {
    const std::string cause =
        error == ENOENT ? "not found in the search path" : std::generic_category().message(error);
    return "cannot start \"" + program + "\": " + cause;
}

// Gives the description with a small first letter, so signal 9 reads "killed"; a number without a
// description is shown as the number.
std::string signalName(int signal) {
    const char* description = ::sigdescr_np(signal);
    if (description == nullptr) {
        return std::to_string(signal);
    }
    std::string name = description;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

// The error of a failed run, and whether it shows standard error cut short.
std::pair<RunError, bool> failure(bool useSudo, const std::string& name, const std::string& program,
                                  ProcessOutcome& outcome) {
    const std::string_view errText = common::trimSpace(outcome.err);
    // The sudo checks come before the outcome is looked at, so a refusal is reported as
    // SudoRequired however the run ended.
    if (useSudo && std::ranges::any_of(sudoRefusals, [&](std::string_view refusal) {
            return errText.find(refusal) != std::string_view::npos;
        })) {
        return {ErrSudoRequired, false};
    }
    // The program started here was sudo, so the message names the command that sudo could not
    // find.
    if (useSudo && sudoFoundNoProgram(errText, name)) {
        return {{RunError::Kind::Failed, startFailure(name, ENOENT)}, false};
    }
    using End = ProcessOutcome::End;
    if (outcome.end == End::DeadlineExceeded) {
        return {{RunError::Kind::DeadlineExceeded, "context deadline exceeded"}, false};
    }
    if (outcome.end == End::Stopped) {
        return {{RunError::Kind::Failed, "context canceled"}, false};
    }
    // The command's own words outrank its exit status or signal. errText is a view of outcome.err,
    // which is moved from here, so it must not be read afterwards.
    if (!errText.empty()) {
        return {{RunError::Kind::Failed, trimmed(std::move(outcome.err))}, outcome.errCut};
    }
    // The meaning of code depends on end: an errno value, a signal number or, by default, the exit
    // status.
    switch (outcome.end) {
        case End::StartFailed:
            return {{RunError::Kind::Failed, startFailure(program, outcome.code)}, false};
        case End::Signaled:
            return {{RunError::Kind::Failed, "signal: " + signalName(outcome.code)}, false};
        default:
            return {{RunError::Kind::Failed, "exit status " + std::to_string(outcome.code)}, false};
    }
}

// A failed command's row keeps what it printed, then the error line; a row whose text was cut
// ends with a line that says so.
std::string reportText(std::string_view title, RunResult result) {
    std::string text = std::move(result.output);
    // Output "a" under the title "disk" with exit status 1 gives "a", then "disk: ERROR: exit
    // status 1" on the next line. A success with output shows that output alone, without the
    // title.
    if (result.error) {
        const bool refused = result.error->kind == RunError::Kind::SudoRequired;
        const std::string_view message = refused ? sudoRequiredText : result.error->message;
        // One allocation: a row can be two cut streams long.
        text.reserve(text.size() + title.size() + message.size() + truncatedLine.size() + 16);
        if (!text.empty()) {
            text += '\n';
        }
        text += title;
        text += refused ? ": " : ": ERROR: ";
        text += message;
    } else if (text.empty()) {
        text = std::string(title) + ": (no output)";
    }
    if (result.truncated) {
        text += '\n';
        text += truncatedLine;
    }
    return text;
}

}  // namespace

std::chrono::nanoseconds Runner::timeout() const {
    return Timeout > std::chrono::nanoseconds::zero() ? Timeout : std::chrono::nanoseconds(2s);
}

RunResult Runner::runWithSudo(bool useSudo, const std::string& name,
                              const std::vector<std::string>& args) const {
    // A stop requested beforehand starts no process at all and gives the same error as one that
    // interrupts a run.
    if (Stop.stop_requested()) {
        return {{}, RunError{RunError::Kind::Failed, "context canceled"}};
    }
    const auto limit = timeout();
    const auto now = std::chrono::steady_clock::now();
    const auto latest = std::chrono::steady_clock::time_point::max();
    // A huge Timeout would overflow when added to now, so the limit is compared with the time left
    // on the clock and the sum replaced by the latest time point.
    const auto deadline = limit < latest - now ? now + limit : latest;
    std::vector<std::string> argv;
    argv.reserve(args.size() + 3);
    if (useSudo) {
        // With -n sudo fails at once instead of asking for a password, and failure recognises the
        // refusal by its text.
        argv.insert(argv.end(), {"sudo", "-n"});
    }
    argv.push_back(name);
    argv.insert(argv.end(), args.begin(), args.end());

    ProcessOutcome outcome =
        runProcess(argv, searchFolders(inheritedPath(), SystemFolders), deadline, Stop);
    RunResult result{trimmed(std::move(outcome.out)), std::nullopt, outcome.outCut};
    if (outcome.end != ProcessOutcome::End::Exited || outcome.code != 0) {
        auto [error, errCut] = failure(useSudo, name, argv.front(), outcome);
        result.error = std::move(error);
        result.truncated = result.truncated || errCut;
    }
    return result;
}

RunResult Runner::run(const std::string& name, const std::vector<std::string>& args) const {
    return runWithSudo(UseSudo, name, args);
}

RunResult Runner::runRaw(const std::string& name, const std::vector<std::string>& args) const {
    return runWithSudo(false, name, args);
}

std::string Runner::tryRun(std::string_view title, const std::string& name,
                           const std::vector<std::string>& args) const {
    return reportText(title, run(name, args));
}

std::string Runner::tryRunRaw(std::string_view title, const std::string& name,
                              const std::vector<std::string>& args) const {
    return reportText(title, runRaw(name, args));
}

}  // namespace telvix::profile
