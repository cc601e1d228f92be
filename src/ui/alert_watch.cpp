#include "ui/alert_watch.h"

#include <QString>

#include "ui/desktop_notifier.h"
#include "ui/tabs/logging_tab.h"
#include "ui/window_context.h"

namespace telvix::ui {

void AlertWatch::setRules(const alerts::RuleSet& rules) {
    std::lock_guard lock(m_mutex);
    m_engine.setRules(rules);
}

alerts::RuleSet AlertWatch::rules() const {
    std::lock_guard lock(m_mutex);
    return m_engine.rules();
}

std::vector<alerts::Alert> AlertWatch::observe(const monitor::Stats& sample) {
    const auto readings = alerts::readingsOf(sample);
    std::vector<alerts::Alert> fired;
    std::lock_guard lock(m_mutex);
    for (const alerts::RuleSpec& spec : alerts::kRules) {
        if (auto alert =
                m_engine.observe(spec.id, readings[static_cast<std::size_t>(spec.id)], sample.TS)) {
            fired.push_back(std::move(*alert));
        }
    }
    return fired;
}

void showAlert(WindowContext& ctx, const alerts::Alert& alert) {
    const auto duration = ctx.alerts.rules()[static_cast<std::size_t>(alert.rule)].duration;
    const std::string text = alerts::alertText(alert, duration);
    if (ctx.ui.notifier) {
        ctx.ui.notifier->notify(QString::fromUtf8(alerts::specOf(alert.rule).name),
                                QString::fromUtf8(text));
    }
    appendSchedLog(ctx, logLine(alert.TS, "Alert: " + text));
}

}  // namespace telvix::ui
