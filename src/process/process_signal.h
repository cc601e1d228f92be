#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "process/process.h"

namespace telvix::process {

enum class Signal { Terminate, Kill };  // SIGTERM, SIGKILL

struct SignalError {
    enum class Kind {
        NotAllowed,  // EPERM: another user's process
        Gone,        // ended, or its PID now names another process
        Protected,   // PID 1 or this program itself
        Failed,
    };
    Kind kind;
    std::string message;
};

// Sends signal to the process key names, only if the process living under key.pid still has
// key's start time (read from root's /<pid>/stat), so a PID reused since the list was read is
// never signalled. name is the shown name, for the message. Never signals PID 1 or this
// program. Any thread.
std::expected<void, SignalError> sendSignal(const std::filesystem::path& root,
                                            const ProcessKey& key, std::string_view name,
                                            Signal signal);

}  // namespace telvix::process
