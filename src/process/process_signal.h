#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "process/process.h"

namespace telvix::process {

enum class Signal { Terminate, Kill, Stop, Continue };  // SIGTERM, SIGKILL, SIGSTOP, SIGCONT

struct SignalError {
    enum class Kind {
        NotAllowed,  // EPERM: another user's process, or a lower nice value
        Gone,        // ended, or its PID now names another process
        Exited,      // a zombie: it has ended, and its parent has not collected it yet
        Protected,   // PID 1 or this program itself
        Failed,
    };
    Kind kind;
    std::string message;
};

// Whether the process key names may be acted on at all, as read from root's /<pid>/stat now:
// never PID 1, this program, one that has ended or a zombie (whose message names the parent
// that has yet to collect it). name is the shown name, for the message. Any thread.
std::expected<void, SignalError> checkTarget(const std::filesystem::path& root,
                                             const ProcessKey& key, std::string_view name);

// Sends signal to the process key names, only if checkTarget still allows it, so a PID reused
// since the list was read is never signalled. Any thread.
std::expected<void, SignalError> sendSignal(const std::filesystem::path& root,
                                            const ProcessKey& key, std::string_view name,
                                            Signal signal);

// Sets the nice value (-20 to 19) of the process key names, after the same checks. Lowering it
// needs privileges an ordinary user lacks. Any thread.
std::expected<void, SignalError> setNice(const std::filesystem::path& root, const ProcessKey& key,
                                         std::string_view name, int nice);

}  // namespace telvix::process
