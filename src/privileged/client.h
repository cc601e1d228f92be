#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "process/process.h"
#include "process/process_signal.h"
#include "profile/collect.h"

// Privileged actions through polkit: each call runs `pkexec <helper> <request>` once, which
// asks for the administrator's password through the desktop's polkit agent when the policy
// wants one, and reads the helper's framed answer.
//
//     const privileged::Helper helper;  // the installed helper, found beside the program
//     const auto ended = privileged::signalProcess(helper, key, process::Signal::Terminate);
//     if (!ended && ended.error().kind != privileged::ActionError::Kind::Cancelled) {
//         show(ended.error().message);  // one line, ready to show
//     }
//
// Every call blocks until the helper has answered, the user has answered the password dialog,
// or the time allowed has passed: call it from a background thread, never the GUI thread.
namespace telvix::privileged {

// The helper as installed: <prefix>/libexec/telvix/telvix-privileged for <prefix>/bin/telvix.
std::string installedHelperPath();

// How the helper is reached.
struct Helper {
    std::string pkexec = "pkexec";             // looked up along PATH and the system's folders
    std::string path = installedHelperPath();  // absolute; polkit's actions name this path
    // How long the user may take over the password, on top of the work itself.
    std::chrono::nanoseconds answerTime = std::chrono::minutes(2);
    std::stop_token stop{};  // when requested, a waiting call returns at once
};

struct ActionError {
    enum class Kind {
        Cancelled,    // the user dismissed the password dialog
        Refused,      // polkit does not allow it, or the password was wrong
        Unavailable,  // no pkexec, no polkit, no agent to ask with, or no helper
        Gone,         // the process has ended, or its PID names another one now
        Protected,    // PID 1, or the helper itself
        Failed,
    };
    Kind kind = Kind::Failed;
    std::string message;  // one line, for the user; the profile rows follow their label with it

    friend bool operator==(const ActionError&, const ActionError&) = default;
};

// The report texts of rows (privileged rows of profile::commandTable(), none twice), in their
// order, collected as root after one authentication.
std::expected<std::vector<std::string>, ActionError> collectRows(
    const Helper& helper, std::span<const profile::Command* const> rows);

// Sends signal to the process key names, as root, if it still has key's start time.
std::expected<void, ActionError> signalProcess(const Helper& helper, const process::ProcessKey& key,
                                               process::Signal signal);

// Sets the nice value (-20 to 19) of the process key names, as root, with the same check.
std::expected<void, ActionError> setNice(const Helper& helper, const process::ProcessKey& key,
                                         int nice);

}  // namespace telvix::privileged
