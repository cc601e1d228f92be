#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "monitor/sampler.h"

// The commands that run without a display. Each returns the process's exit code and reports
// failures as one line on standard error.
namespace telvix::app {

// Prints the profile report, as the System tab shows it.
int profileCommand(bool useSudo, bool useSecurity);

enum class SnapshotFormat { Json, Csv, Html };

// Where the snapshot command reads: the kernel's files, and the profile report (collected
// fresh, as profileCommand's without sudo or security, unless given).
struct SnapshotSources {
    monitor::Roots roots;
    std::function<std::string(std::stop_token)> profile;
};

// Samples for one second while the profile is collected, then writes the one snapshot to
// path (the file system's bytes, as given), or to standard output without one.
int snapshotCommand(SnapshotFormat format, const std::optional<std::string>& path,
                    const SnapshotSources& sources = {});

}  // namespace telvix::app
