#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/timestamp.h"

namespace telvix::profile {

struct Options {
    bool UseSudo = false;
    bool Security = false;
};

struct Report {
    common::Timestamp GeneratedAt;
    std::string Kernel;
    std::string Distro;
    std::string Hardware;
    std::string Storage;
    std::string Network;
    std::string Security;
    std::vector<std::string> Notes;

    // The report text: "Generated:" line, distro, kernel, notes, then the section blocks.
    std::string String() const;
};

// Runs the fixed command table one command after another; never fails. A stop request kills
// the running command and skips the rest (their rows read as stopped).
Report Collect(Options options, std::stop_token stop = {});

std::string joinSections(const std::vector<std::string>& chunks);
std::string parseOSReleasePretty(std::string_view osRelease);

}  // namespace telvix::profile
