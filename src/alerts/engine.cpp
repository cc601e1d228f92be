/*
 * Turns readings into alerts with one small state per rule. In observe(), a reading that meets the
 * threshold starts a wait, and the first one at least the duration later returns the alert. The
 * state then stays firing, and silent, until clearOf() agrees or the rule is disabled or changed.
 */
#include "alerts/engine.h"

namespace telvix::alerts {
namespace {

bool holds(Direction direction, double value, double threshold) {
    return direction == Direction::AtLeast ? value >= threshold : value <= threshold;
}

// With AtLeast, a threshold of 90 and a hysteresis of 5, a value of 85 keeps the episode going and
// 84.9 ends it.
bool clearOf(const RuleDef& def, double value, double threshold) {
    return def.direction == Direction::AtLeast ? value < threshold - def.hysteresis
                                               : value > threshold + def.hysteresis;
}

}  // namespace

Engine::Engine(const RuleSet& rules) : m_rules(rules) {}

void Engine::setRules(const RuleSet& rules) {
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        // Compared before m_rules is replaced; unchanged rules keep their wait or episode.
        if (rules[i] != m_rules[i]) {
            m_states[i] = {};
        }
    }
    m_rules = rules;
}

std::optional<Alert> Engine::observe(RuleId rule, std::optional<double> value,
                                     const common::Timestamp& ts, std::string_view subject) {
    const auto index = static_cast<std::size_t>(rule);
    const RuleSettings& settings = m_rules[index];
    const RuleDef& def = defOf(rule);
    State& state = m_states[index];
    if (!settings.enabled) {
        state = {};
        return std::nullopt;
    }
    if (!value) {
        state.holdingSince.reset();
        return std::nullopt;
    }
    if (state.firing) {
        if (clearOf(def, *value, settings.threshold)) {
            state = {};
        }
        return std::nullopt;
    }
    if (!holds(def.direction, *value, settings.threshold)) {
        state.holdingSince.reset();
        return std::nullopt;
    }
    // A clock set back would make the wait negative: it starts again from this reading.
    if (!state.holdingSince || ts.time < *state.holdingSince) {
        state.holdingSince = ts.time;
    }
    // A duration of zero fires on the first reading that holds.
    if (ts.time - *state.holdingSince < settings.duration) {
        return std::nullopt;
    }
    state = {.firing = true, .holdingSince = std::nullopt};
    return Alert{rule, ts, *value, settings.threshold, std::string(subject)};
}

}  // namespace telvix::alerts
