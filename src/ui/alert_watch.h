#pragma once

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "alerts/engine.h"
#include "monitor/stats.h"
#include "ui/session.h"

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
    // One reading of a rule the sample does not carry.
    std::optional<alerts::Alert> observe(alerts::RuleId rule, std::optional<double> value,
                                         const common::Timestamp& ts, std::string_view subject);

private:
    mutable std::mutex m_mutex;  // guards m_engine
    alerts::Engine m_engine;
};

// Records a fired alert in the history and posts showAlert. Any thread.
void raiseAlert(WindowContext& ctx, const alerts::Alert& alert);

// Reads how full the file systems are for their rule while the session runs, whichever tab is
// shown; the Disks tab's own reading stops with its page.
SessionCollector fileSystemAlertCollector(WindowContext& ctx);

// Tells the user of an alert: a desktop notification and a line in the Logging tab's log.
// GUI thread.
void showAlert(WindowContext& ctx, const alerts::Alert& alert);

}  // namespace telvix::ui
