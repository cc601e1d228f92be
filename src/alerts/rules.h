#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/file_systems.h"
#include "monitor/stats.h"

// The conditions the window watches for, with their defaults.
namespace telvix::alerts {

enum class RuleId : std::size_t {
    CpuBusy,
    MemoryAvailable,
    SwapUsed,
    FileSystemFull,
    Temperature,
    MemoryPressure,
};

// Whether a rule holds for values at or above its threshold, or at or below it.
enum class Direction { AtLeast, AtMost };

struct RuleDef {
    RuleId id;
    std::string_view key;   // in the settings file
    std::string_view name;  // in the notification, the log and the Settings tab
    std::string_view unit;  // after the numbers: "%" or "°C"
    Direction direction;
    double threshold;               // the default
    std::chrono::seconds duration;  // the default: how long the value holds before the rule fires
    // How far back past the threshold the value must come before an episode ends, so a value
    // hovering at the threshold fires once, not at every crossing.
    double hysteresis;
    double low;  // the range a threshold may be set to
    double high;
};

using std::chrono::seconds;

inline constexpr std::array kRules{
    RuleDef{RuleId::CpuBusy, "cpuBusy", "CPU busy", "%", Direction::AtLeast, 90, seconds(120), 5, 1,
            100},
    RuleDef{RuleId::MemoryAvailable, "memoryAvailable", "Memory available", "%", Direction::AtMost,
            5, seconds(0), 2, 0, 99},
    RuleDef{RuleId::SwapUsed, "swapUsed", "Swap in use", "%", Direction::AtLeast, 50, seconds(0), 5,
            1, 100},
    RuleDef{RuleId::FileSystemFull, "fileSystemFull", "File system full", "%", Direction::AtLeast,
            90, seconds(0), 2, 1, 100},
    RuleDef{RuleId::Temperature, "temperature", "Hottest CPU temperature", "°C", Direction::AtLeast,
            90, seconds(0), 5, 20, 150},
    RuleDef{RuleId::MemoryPressure, "memoryPressure", "Memory pressure (some, 10 s)", "%",
            Direction::AtLeast, 20, seconds(0), 5, 1, 100},
};

inline constexpr std::size_t kRuleCount = kRules.size();

constexpr const RuleDef& defOf(RuleId id) {
    return kRules[static_cast<std::size_t>(id)];
}

static_assert(
    [] {
        for (std::size_t i = 0; i < kRuleCount; ++i) {
            if (static_cast<std::size_t>(kRules[i].id) != i) {
                return false;
            }
        }
        return true;
    }(),
    "kRules lists every RuleId once, in the enum's order");

// The longest duration a rule may wait for.
inline constexpr int kLongestDuration = 3600;

// A rule as the user set it.
struct RuleSettings {
    bool enabled = true;
    double threshold = 0;
    std::chrono::seconds duration{0};

    friend bool operator==(const RuleSettings&, const RuleSettings&) = default;
};

using RuleSet = std::array<RuleSettings, kRuleCount>;

RuleSet defaultRules();

// The rule whose settings key is key; none for an unknown one.
std::optional<RuleId> ruleNamed(std::string_view key);

// What a sample says of each rule; none where the sample lacks the value. The file systems are
// not in the sample: their fullness comes from its own reading.
std::array<std::optional<double>, kRuleCount> readingsOf(const monitor::Stats& sample);

// The fullest file system that answered, in percent of the space a user may fill (as df counts
// it), with its mount point; none when no file system answered.
struct FileSystemFullness {
    double percent = 0;
    std::string mountPoint;
};
std::optional<FileSystemFullness> fullestFileSystem(
    const std::vector<monitor::FileSystem>& systems);

}  // namespace telvix::alerts
