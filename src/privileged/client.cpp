/*
 * Runs one privileged request per call and turns the outcome into a result or an ActionError. ask
 * starts pkexec with the helper's path and the request's arguments, waits under one deadline,
 * sorts out the ways the run can fail and parses the frames after exit status 0. processAnswer
 * reduces a signal or nice answer to success or an error, while collectRows matches the frames
 * against the rows it sent. No state is kept between calls.
 */
#include "privileged/client.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "privileged/answer.h"
#include "privileged/request.h"
#include "profile/process.h"
#include "profile/tool_path.h"

namespace telvix::privileged {
namespace {

using Kind = ActionError::Kind;

// pkexec's own exit statuses; the helper never exits with them.
constexpr int dismissedStatus = 126;
constexpr int notAuthorizedStatus = 127;
// Unlike the two above, this status is the helper's own: it turned the request down and wrote the
// reason on standard error.
constexpr int refusedStatus = 2;

ActionError unavailable(std::string message) {
    return {Kind::Unavailable, std::move(message)};
}

// getenv returns null for an unset PATH, which is passed on as empty text; the two fixed folders
// go along either way.
std::vector<std::string> searchFolders() {
    const char* path = std::getenv("PATH");
    const std::string folders[] = {"/usr/bin", "/bin"};
    return profile::searchFolders(path != nullptr ? path : "", folders);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// pkexec says why it did not run the helper on standard error, with status 127.
ActionError pkexecFailure(std::string_view errText) {
    if (contains(errText, "No authentication agent")) {
        return unavailable("no polkit authentication agent is running to ask for the password");
    }
    if (contains(errText, "Error getting authority")) {
        return unavailable("polkit is not running, so no password can be asked for");
    }
    if (contains(errText, "Not authorized")) {
        return {Kind::Refused, "authentication refused"};
    }
    // Only the first line is kept, because an ActionError message has to be one line. With no
    // newline, find gives npos and the whole text is taken.
    const std::string_view firstLine = errText.substr(0, errText.find('\n'));
    return {Kind::Failed,
            firstLine.empty() ? "pkexec failed" : "pkexec: " + std::string(firstLine)};
}

// Runs the helper through pkexec with work the time the request itself may take.
std::expected<std::vector<Frame>, ActionError> ask(const Helper& helper, const Request& request,
                                                   std::chrono::nanoseconds work) {
    // Tested before pkexec starts, so a missing helper is reported as Unavailable without the user
    // being asked for a password first.
    if (::access(helper.path.c_str(), X_OK) != 0) {
        return std::unexpected(
            unavailable("the privileged helper is not installed (" + helper.path + ")"));
    }
    // No text prompt: there is no terminal to type into, and pkexec would wait for one.
    std::vector<std::string> argv{helper.pkexec, "--disable-internal-agent", helper.path};
    std::ranges::move(requestArguments(request), std::back_inserter(argv));
    // One deadline covers the password dialog and the work together: with the default answerTime,
    // a signal request gets 2 minutes plus 5 seconds.
    const auto deadline = std::chrono::steady_clock::now() + helper.answerTime + work;
    profile::ProcessOutcome outcome =
        profile::runProcess(argv, searchFolders(), deadline, helper.stop);
    using End = profile::ProcessOutcome::End;
    const std::string_view errText = common::trimSpace(outcome.err);
    // After StartFailed, code is an errno value; after Exited it is the exit status. The other
    // endings return here, so the tests below can read code as a status.
    switch (outcome.end) {
        case End::StartFailed:
            if (outcome.code == ENOENT) {
                return std::unexpected(
                    unavailable("pkexec is not installed, so no password can be asked for"));
            }
            return std::unexpected(ActionError{
                Kind::Failed,
                "cannot start pkexec: " + std::generic_category().message(outcome.code)});
        case End::DeadlineExceeded:
            return std::unexpected(ActionError{Kind::Failed, "context deadline exceeded"});
        case End::Stopped:
            return std::unexpected(ActionError{Kind::Failed, "context canceled"});
        case End::Signaled:
            return std::unexpected(ActionError{Kind::Failed, "the privileged helper was killed"});
        case End::Exited:
            break;
    }
    if (outcome.code == dismissedStatus) {
        return std::unexpected(ActionError{Kind::Cancelled, "authentication refused"});
    }
    if (outcome.code == notAuthorizedStatus) {
        return std::unexpected(pkexecFailure(errText));
    }
    if (outcome.code == refusedStatus) {
        return std::unexpected(ActionError{
            Kind::Failed, "the privileged helper refused the request: " + std::string(errText)});
    }
    // Has to follow the tests for statuses with a meaning of their own. Output of a failed run is
    // not parsed, since the helper exits with 1 when its answer could not be written.
    if (outcome.code != 0) {
        return std::unexpected(ActionError{
            Kind::Failed,
            "the privileged helper failed with exit status " + std::to_string(outcome.code)});
    }
    auto frames = parseAnswer(outcome.out);
    if (!frames) {
        return std::unexpected(ActionError{
            Kind::Failed, "the privileged helper's answer is malformed: " + frames.error()});
    }
    // The returned type has another error type than frames, so without the move the vector would
    // be copied.
    return std::move(*frames);
}

std::expected<void, ActionError> processAnswer(
    std::expected<std::vector<Frame>, ActionError> frames) {
    if (!frames) {
        return std::unexpected(std::move(frames.error()));
    }
    if (frames->size() != 1) {
        return std::unexpected(
            ActionError{Kind::Failed, "the privileged helper's answer is malformed"});
    }
    Frame& frame = frames->front();
    if (frame.tag == "done") {
        return {};
    }
    // Both ways of having ended become Gone. "not-allowed", "failed" and any tag not known here
    // become Failed, with the frame's body as the message.
    const Kind kind = frame.tag == "gone" || frame.tag == "exited" ? Kind::Gone
                      : frame.tag == "protected"                   ? Kind::Protected
                                                                   : Kind::Failed;
    return std::unexpected(ActionError{kind, std::move(frame.body)});
}

// Signalling and renicing are immediate; the allowance is for the helper starting up.
constexpr std::chrono::seconds processWork{5};

}  // namespace

std::string installedHelperPath() {
    std::error_code error;
    // The link names the running program's own file, whatever argv[0] or the working folder is.
    // The helper's path is then built from that folder, with any ".." folded as text.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / TELVIX_HELPER_FROM_BINDIR).lexically_normal().string();
}

std::expected<std::vector<std::string>, ActionError> collectRows(
    const Helper& helper, std::span<const profile::Command* const> rows) {
    // A row may run to its deadline; the extra second covers starting each tool.
    const auto work = (profile::commandTimeout + std::chrono::seconds(1)) * rows.size();
    auto frames = ask(helper, ProfileRequest{{rows.begin(), rows.end()}}, work);
    if (!frames) {
        return std::unexpected(std::move(frames.error()));
    }
    // equal is also false when the counts differ, so past this test the text at index i belongs to
    // rows[i]; the same rows in another order fail as well.
    const bool matches = std::ranges::equal(
        *frames, rows, [](const Frame& frame, const auto* row) { return frame.tag == row->name; });
    if (!matches) {
        return std::unexpected(ActionError{
            Kind::Failed, "the privileged helper's answer is malformed: not the rows asked for"});
    }
    std::vector<std::string> texts;
    texts.reserve(frames->size());
    for (Frame& frame : *frames) {
        texts.push_back(std::move(frame.body));
    }
    return texts;
}

// The whole key goes to the helper, not just the PID: the process may end and its PID be reused
// while the password dialog is open, so the start time has to be compared after that.
std::expected<void, ActionError> signalProcess(const Helper& helper, const process::ProcessKey& key,
                                               process::Signal signal) {
    return processAnswer(ask(helper, SignalRequest{key, signal}, processWork));
}

std::expected<void, ActionError> setNice(const Helper& helper, const process::ProcessKey& key,
                                         int nice) {
    return processAnswer(ask(helper, NiceRequest{key, nice}, processWork));
}

}  // namespace telvix::privileged
