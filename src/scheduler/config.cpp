/*
 * Checks a Config before a run starts, choosing the branch by the exact mode name and returning an
 * error, or nothing when the checks pass.
 */
#include "scheduler/config.h"

namespace telvix::scheduler {

using namespace std::chrono_literals;

std::optional<common::Error> Validate(const Config& config) {
    if (config.Mode == kModeInterval) {
        const IntervalConfig& interval = config.Interval;
        // Zero is the default, so an interval that was never set is refused too.
        if (interval.Every <= 0ns) {
            return common::Error{"interval: Every must be > 0"};
        }
        // Zero passes, as it means no limit.
        if (interval.StopAfter < 0ns) {
            return common::Error{"interval: StopAfter cannot be negative"};
        }
        return std::nullopt;
    }
    if (config.Mode == kModeRolling) {
        const RollingConfig& rolling = config.Rolling;
        if (rolling.SampleEvery <= 0ns) {
            return common::Error{"rolling: SampleEvery must be > 0"};
        }
        if (rolling.Window <= 0ns) {
            return common::Error{"rolling: Window must be > 0"};
        }
        if (rolling.EmitEvery <= 0ns) {
            return common::Error{"rolling: EmitEvery must be > 0"};
        }
        if (rolling.StopAfter < 0ns) {
            return common::Error{"rolling: StopAfter cannot be negative"};
        }
        return std::nullopt;
    }
    // Config holds no section for this mode, so there is nothing to check.
    if (config.Mode == kModeCron) {
        return std::nullopt;
    }
    // An empty Mode, the default, ends here as well.
    return common::Error{"unknown scheduler mode"};
}

}  // namespace telvix::scheduler
