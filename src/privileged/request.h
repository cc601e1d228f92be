#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "process/process.h"
#include "process/process_signal.h"
#include "profile/collect.h"

// The requests the privileged helper carries out, as its command line spells them:
//
//     profile NAME...                     the rows of the profile's privileged list so named
//     process signal PID START SIGNAL     SIGNAL one of TERM, KILL, STOP, CONT
//     process nice PID START NICE         NICE from -20 to 19
//
// PID and START (the start time in clock ticks after boot) name one process; both are plain
// decimal numbers. The first word picks the polkit action, so it must stay the first argument.
namespace telvix::privileged {

struct ProfileRequest {
    std::vector<const profile::Command*> rows;  // rows of profile::commandTable(), none twice
};

struct SignalRequest {
    process::ProcessKey key;
    process::Signal signal;
};

struct NiceRequest {
    process::ProcessKey key;
    int nice;
};

using Request = std::variant<ProfileRequest, SignalRequest, NiceRequest>;

inline constexpr int minNice = -20;
inline constexpr int maxNice = 19;

// The rows that need privileges: every row run as the user is left to the caller.
bool isPrivileged(const profile::Command& command);

// The request args spell, or why it is refused. Anything not in the grammar above is refused.
std::expected<Request, std::string> parseRequest(std::span<const std::string> args);

// The helper's arguments for request: what parseRequest reads back as the same request.
std::vector<std::string> requestArguments(const Request& request);

}  // namespace telvix::privileged
