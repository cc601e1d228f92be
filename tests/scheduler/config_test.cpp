/*
 * Checks which configurations Validate accepts and the exact message for those it rejects. Small
 * builders fill in one mode's section, and the test damages other sections or the mode's name to
 * see what is looked at. A table then pairs each configuration with its message, or with nothing
 * when it is valid.
 */
#include "scheduler/config.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvix::scheduler {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

Config withMode(Mode mode) {
    Config config;
    config.Mode = std::move(mode);
    return config;
}

Config interval(nanoseconds every, nanoseconds stopAfter) {
    Config config = withMode(kModeInterval);
    config.Interval.Every = every;
    config.Interval.StopAfter = stopAfter;
    return config;
}

Config rolling(nanoseconds sampleEvery, nanoseconds window, nanoseconds emitEvery,
               nanoseconds stopAfter) {
    Config config = withMode(kModeRolling);
    config.Rolling.SampleEvery = sampleEvery;
    config.Rolling.Window = window;
    config.Rolling.EmitEvery = emitEvery;
    config.Rolling.StopAfter = stopAfter;
    return config;
}

TEST(Validate, ChecksOnlyTheChosenModeInOrder) {
    // The bad window lies in a section that interval mode does not use, so it must not matter; the
    // next one does the same the other way round.
    Config intervalWithBadRolling = interval(1s, 0s);
    intervalWithBadRolling.Rolling.Window = -1s;
    Config rollingWithBadInterval = rolling(1s, 1min, 10s, 0s);
    rollingWithBadInterval.Interval = interval(0s, -1s).Interval;
    // The section is valid, so an error can only come from the name, which must match exactly: a
    // capital, a trailing space or an empty name is unknown.
    const auto validIntervalNamed = [](Mode mode) {
        Config config = interval(1s, 0s);
        config.Mode = std::move(mode);
        return config;
    };
    // Cron mode looks at neither section, so even these negative values pass.
    Config cronWithNegativeSections = withMode(kModeCron);
    cronWithNegativeSections.Interval = interval(-1s, -1s).Interval;
    cronWithNegativeSections.Rolling = rolling(-1s, -1s, -1s, -1s).Rolling;

    struct Case {
        const char* name;
        Config config;
        std::optional<std::string> error;
    };
    // When two fields are bad, the message names the one checked first. Rolling mode goes through
    // SampleEvery, Window, EmitEvery and StopAfter, so a negative emit with a negative limit
    // reports EmitEvery. Periods must be above zero, while a limit may be zero.
    const std::vector<Case> cases = {
        {"smallest interval", interval(1ns, 0s), std::nullopt},
        {"interval with a limit", interval(1min, 5min), std::nullopt},
        {"zero period", interval(0s, 0s), "interval: Every must be > 0"},
        {"negative period", interval(-1s, 0s), "interval: Every must be > 0"},
        {"period checked first", interval(0s, -1s), "interval: Every must be > 0"},
        {"negative limit", interval(1s, -1ns), "interval: StopAfter cannot be negative"},
        {"rolling section ignored", intervalWithBadRolling, std::nullopt},
        {"capitalised mode", validIntervalNamed("Interval"), "unknown scheduler mode"},
        {"padded mode", validIntervalNamed("interval "), "unknown scheduler mode"},
        {"empty mode", validIntervalNamed(""), "unknown scheduler mode"},
        {"valid rolling", rolling(1s, 1min, 10s, 0s), std::nullopt},
        {"sample checked first", rolling(0s, 0s, 1s, 0s), "rolling: SampleEvery must be > 0"},
        {"negative sample", rolling(-1s, 1s, 1s, 0s), "rolling: SampleEvery must be > 0"},
        {"zero window", rolling(1s, 0s, 0s, 0s), "rolling: Window must be > 0"},
        {"negative emit", rolling(1s, 1s, -1s, -1s), "rolling: EmitEvery must be > 0"},
        {"negative rolling limit", rolling(1s, 1s, 1s, -1s),
         "rolling: StopAfter cannot be negative"},
        {"interval section ignored", rollingWithBadInterval, std::nullopt},
        {"cron with empty sections", withMode(kModeCron), std::nullopt},
        {"cron with negative sections", cronWithNegativeSections, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<common::Error> error = Validate(c.config);
        // Reduces the error to its message, so that "no error" on both sides compares equal as
        // well.
        EXPECT_EQ(error ? std::optional(error->message) : std::nullopt, c.error);
    }
}

}  // namespace
}  // namespace telvix::scheduler
