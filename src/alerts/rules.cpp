/*
 * Supplies the alert rules with their default settings and with the percentages and temperatures
 * they are checked against. Results are arrays indexed by RuleId, so a rule's settings and its
 * reading share one position.
 */
#include "alerts/rules.h"

namespace telvix::alerts {

RuleSet defaultRules() {
    RuleSet rules{};
    for (const RuleDef& def : kRules) {
        rules[static_cast<std::size_t>(def.id)] = {true, def.threshold, def.duration};
    }
    return rules;
}

std::optional<RuleId> ruleNamed(std::string_view key) {
    for (const RuleDef& def : kRules) {
        if (def.key == key) {
            return def.id;
        }
    }
    return std::nullopt;
}

std::array<std::optional<double>, kRuleCount> readingsOf(const monitor::Stats& sample) {
    using monitor::Metric;
    // Slots start empty, and FileSystemFull stays so here; fullestFileSystem() provides that
    // value.
    std::array<std::optional<double>, kRuleCount> readings{};
    auto set = [&](RuleId rule, std::optional<double> value) {
        readings[static_cast<std::size_t>(rule)] = value;
    };
    set(RuleId::CpuBusy, sample.values[Metric::Cpu]);
    // Used memory leaves out what the kernel can reclaim, so the rest is what is available.
    if (const auto used = sample.values[Metric::Ram]) {
        set(RuleId::MemoryAvailable, 100 - *used);
    }
    set(RuleId::SwapUsed, sample.values[Metric::Swap]);
    set(RuleId::Temperature, sample.values[Metric::Temperature]);
    set(RuleId::MemoryPressure, sample.values[Metric::MemorySomeShare]);
    return readings;
}

std::optional<FileSystemFullness> fullestFileSystem(
    const std::vector<monitor::FileSystem>& systems) {
    std::optional<FileSystemFullness> fullest;
    for (const monitor::FileSystem& fs : systems) {
        // Space reserved by the file system is in neither term: 45 used and 5 available give 90 %,
        // even on a size of 60.
        const double fillable = static_cast<double>(fs.usage.used + fs.usage.available);
        // The second test also prevents a division by zero.
        if (fs.state != monitor::FileSystem::State::ok || fillable <= 0) {
            continue;
        }
        const double percent = 100 * static_cast<double>(fs.usage.used) / fillable;
        // On a tie the earlier file system stays.
        if (!fullest || percent > fullest->percent) {
            fullest = FileSystemFullness{percent, fs.mount.mountPoint};
        }
    }
    return fullest;
}

}  // namespace telvix::alerts
