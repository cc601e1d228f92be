#include "profile/runner.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "common/text.h"
#include "profile/process.h"

namespace telvix::profile {

const RunError ErrSudoRequired{RunError::Kind::SudoRequired, "sudo required"};

namespace {

using namespace std::chrono_literals;

// What sudo -n writes when it will not run the command without asking.
constexpr std::string_view sudoRefusals[] = {"a password is required", "may not run sudo", "sudo:"};

std::string startFailure(const std::string& program, int error) {
    const std::string cause =
        error == ENOENT ? "not found in the search path" : std::generic_category().message(error);
    return "cannot start \"" + program + "\": " + cause;
}

std::string signalName(int signal) {
    const char* description = ::sigdescr_np(signal);
    if (description == nullptr) {
        return std::to_string(signal);
    }
    std::string name = description;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

RunError failure(bool useSudo, const std::string& program, const ProcessOutcome& outcome) {
    const std::string_view errText = common::trimSpace(outcome.err);
    if (useSudo && std::ranges::any_of(sudoRefusals, [&](std::string_view refusal) {
            return errText.find(refusal) != std::string_view::npos;
        })) {
        return ErrSudoRequired;
    }
    using End = ProcessOutcome::End;
    if (outcome.end == End::DeadlineExceeded) {
        return {RunError::Kind::DeadlineExceeded, "context deadline exceeded"};
    }
    if (outcome.end == End::Stopped) {
        return {RunError::Kind::Failed, "context canceled"};
    }
    if (!errText.empty()) {
        return {RunError::Kind::Failed, std::string(errText)};
    }
    switch (outcome.end) {
        case End::StartFailed:
            return {RunError::Kind::Failed, startFailure(program, outcome.code)};
        case End::Signaled:
            return {RunError::Kind::Failed, "signal: " + signalName(outcome.code)};
        default:
            return {RunError::Kind::Failed, "exit status " + std::to_string(outcome.code)};
    }
}

std::string reportText(std::string_view title, const RunResult& result) {
    std::string text(title);
    if (result.error && result.error->kind == RunError::Kind::SudoRequired) {
        return text + ": sudo required (run `sudo -v` in a terminal, then Refresh)";
    }
    if (result.error) {
        return text + ": ERROR: " + result.error->message;
    }
    if (!result.output.empty()) {
        return result.output;
    }
    return text + ": (no output)";
}

}  // namespace

RunResult Runner::runWithSudo(bool useSudo, const std::string& name,
                              const std::vector<std::string>& args) const {
    if (Stop.stop_requested()) {
        return {{}, RunError{RunError::Kind::Failed, "context canceled"}};
    }
    const auto limit =
        Timeout > std::chrono::nanoseconds::zero() ? Timeout : std::chrono::nanoseconds(2s);
    const auto now = std::chrono::steady_clock::now();
    const auto latest = std::chrono::steady_clock::time_point::max();
    const auto deadline = limit < latest - now ? now + limit : latest;
    std::vector<std::string> argv;
    argv.reserve(args.size() + 3);
    if (useSudo) {
        argv.insert(argv.end(), {"sudo", "-n"});
    }
    argv.push_back(name);
    argv.insert(argv.end(), args.begin(), args.end());

    const ProcessOutcome outcome = runProcess(argv, deadline, Stop);
    if (outcome.end == ProcessOutcome::End::Exited && outcome.code == 0) {
        return {std::string(common::trimSpace(outcome.out)), std::nullopt};
    }
    return {{}, failure(useSudo, argv.front(), outcome)};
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
