#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "alerts/rules.h"
#include "common/timestamp.h"

namespace telvix::alerts {

// A rule that fired: the reading that completed its condition.
struct Alert {
    RuleId rule = RuleId::CpuBusy;
    common::Timestamp TS;  // of that reading
    double value = 0;
    double threshold = 0;
    std::string subject;  // what the value belongs to, e.g. a mount point; empty for the machine

    friend bool operator==(const Alert&, const Alert&) = default;
};

// Watches each rule over the readings it is given, by their time stamps only: it keeps no clock
// and costs nothing between readings. A rule fires once per episode: when its value has held for
// the rule's duration; the episode ends once the value is back past the threshold by the rule's
// hysteresis. One thread at a time.
class Engine {
public:
    explicit Engine(const RuleSet& rules = defaultRules());

    // A changed rule starts afresh: a value above its new threshold fires again after the
    // duration.
    void setRules(const RuleSet& rules);
    const RuleSet& rules() const { return m_rules; }

    // One reading of a rule's value; none where the reading failed, which breaks a duration
    // being waited for but does not end an episode. Returns the alert when the rule fires.
    std::optional<Alert> observe(RuleId rule, std::optional<double> value,
                                 const common::Timestamp& ts, std::string_view subject = {});

private:
    struct State {
        bool firing = false;
        std::optional<std::chrono::system_clock::time_point> holdingSince;
    };

    RuleSet m_rules;
    std::array<State, kRuleCount> m_states{};
};

}  // namespace telvix::alerts
