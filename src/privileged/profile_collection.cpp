/*
 * Collects a profile report, sending the privileged rows through the helper in one batch when sudo
 * mode is on and there is no terminal. The batch runs first and its texts wait in a list.
 * collectWith then asks for the rows one at a time: a privileged row takes the next waiting text,
 * and the others run directly as the user.
 */
#include "privileged/profile_collection.h"

#include <fcntl.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/timestamp.h"
#include "common/unique_fd.h"
#include "privileged/request.h"
#include "profile/collect.h"
#include "profile/runner.h"

namespace telvix::privileged {
namespace {

constexpr std::string_view helperNote =
    "Sudo mode is ON (commands run as root through polkit, after one authentication).";

// A row that could not be collected as root reads as its label and why.
std::string failedRow(std::string_view title, const ActionError& error) {
    const bool plain = error.kind == ActionError::Kind::Refused ||
                       error.kind == ActionError::Kind::Cancelled ||
                       error.kind == ActionError::Kind::Unavailable;
    return std::string(title) + (plain ? ": " : ": ERROR: ") + error.message;
}

}  // namespace

bool hasControllingTerminal() {
    // Opening /dev/tty fails for a process without a controlling terminal, and O_NOCTTY keeps the
    // probe from acquiring one.
    return common::UniqueFd(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)).get() >= 0;
}

profile::Report collectProfile(profile::Options options, std::stop_token stop, Helper helper,
                               bool inTerminal) {
    if (!options.UseSudo || inTerminal) {
        return profile::Collect(options, stop);
    }
    const auto generatedAt = common::Timestamp::now();
    std::vector<const profile::Command*> rows;
    for (const profile::Command& command : profile::commandTable()) {
        // This filter and its order must match the rows collectWith asks for, because the texts
        // are handed out by position, not by name.
        if (isPrivileged(command) &&
            (options.Security || command.feed != profile::Feed::Security)) {
            rows.push_back(&command);
        }
    }
    helper.stop = stop;
    auto texts = collectRows(helper, rows);
    const profile::Runner asUser{.Timeout = profile::commandTimeout, .Stop = stop};
    std::size_t next = 0;
    profile::Report report =
        profile::collectWith(options, generatedAt, [&](const profile::Command& command) {
            if (!isPrivileged(command)) {
                return profile::runCommand(asUser, command);
            }
            // When the whole batch failed, next stays unused and every privileged row shows the
            // same error under its own title.
            return texts ? std::move((*texts)[next++]) : failedRow(command.title, texts.error());
        });
    // Replaces the first note, so Notes must hold at least one entry here.
    report.Notes.front() = helperNote;
    return report;
}

}  // namespace telvix::privileged
