#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/error.h"

namespace telvix::scheduler {

// The mode's name, compared exactly: "interval", "rolling" or "cron".
using Mode = std::string;
inline const Mode kModeInterval = "interval";
inline const Mode kModeRolling = "rolling";
inline const Mode kModeCron = "cron";

struct IntervalConfig {
    std::chrono::nanoseconds Every{0};
    std::chrono::nanoseconds StopAfter{0};  // 0: no limit
    bool RunOnStart = false;
};

struct RollingConfig {
    std::chrono::nanoseconds SampleEvery{0};
    std::chrono::nanoseconds Window{0};
    std::chrono::nanoseconds EmitEvery{0};
    std::chrono::nanoseconds StopAfter{0};
    bool RunOnStart = false;
    bool TrackPeaks = false;
    bool TrackMinMax = false;
    bool TrackAverage = false;
};

struct Config {
    scheduler::Mode Mode;
    IntervalConfig Interval;
    RollingConfig Rolling;
};

// Checks only the section of the chosen mode; the first failing check decides the message.
std::optional<common::Error> Validate(const Config& config);

}  // namespace telvix::scheduler
