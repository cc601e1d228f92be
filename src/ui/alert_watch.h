#pragma once

#include <mutex>
#include <vector>

#include "alerts/engine.h"
#include "monitor/stats.h"

namespace telvix::ui {

struct WindowContext;

// The alert rules over the session's samples, whether or not the window is shown. observe runs
// on the sampler's thread, the rules are set from the GUI thread.
class AlertWatch {
public:
    void setRules(const alerts::RuleSet& rules);
    alerts::RuleSet rules() const;

    // The alerts this sample fires; O(rules).
    std::vector<alerts::Alert> observe(const monitor::Stats& sample);

private:
    mutable std::mutex m_mutex;  // guards m_engine
    alerts::Engine m_engine;
};

// Tells the user of an alert: a desktop notification and a line in the Logging tab's log.
// GUI thread.
void showAlert(WindowContext& ctx, const alerts::Alert& alert);

}  // namespace telvix::ui
