#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/timestamp.h"
#include "profile/profile.h"
#include "profile/runner.h"

namespace telvix::profile {

// How long one command of a collection may take.
inline constexpr std::chrono::seconds commandTimeout{3};

// Where a command's text goes in the report.
enum class Feed { Distro, Kernel, Hardware, Storage, Network, Security };

struct Command {
    std::string_view name;  // unique in the table: how a row is asked for by name
    std::string_view title;
    std::string program;
    std::vector<std::string> args;
    Feed feed;
    bool raw = false;  // always run as the user, whatever the sudo mode
};

// Every command of a collection in the order they run; the Security rows only run with
// Options::Security.
const std::vector<Command>& commandTable();

// The report text of one command (Runner::tryRun, or tryRunRaw for a raw command).
std::string runCommand(const Runner& runner, const Command& command);

// Collect with the texts of the commands produced by runOne, called once per command that
// runs, one after another in table order.
Report collectWith(Options options, common::Timestamp generatedAt,
                   const std::function<std::string(const Command&)>& runOne);

}  // namespace telvix::profile
