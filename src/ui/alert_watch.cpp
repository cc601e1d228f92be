/*
 * Judges the session's samples and file system readings by the alert rules and brings what fires
 * to the user. Both forms of observe run the one engine under m_mutex and hand alerts back to
 * their caller. raiseAlert then records an alert on the calling thread and posts showAlert, which
 * notifies and logs. The file system collector takes the same path with its own readings and
 * period.
 */
#include "ui/alert_watch.h"

#include <QCoreApplication>
#include <QString>

#include "common/ticker.h"
#include "monitor/file_systems.h"
#include "ui/alert_texts.h"
#include "ui/desktop_notifier.h"
#include "ui/gui_dispatcher.h"
#include "ui/tabs/logging_tab.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// File systems fill slowly; statvfs of each, off the GUI thread, twice a minute costs nothing.
constexpr std::chrono::seconds kFileSystemAlertPeriod{30};

}  // namespace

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
    // Held over the whole loop, so that one sample is judged by one set of rules even if setRules
    // is called meanwhile. The readings don't touch the engine and are taken before it.
    std::lock_guard lock(m_mutex);
    for (const alerts::RuleDef& def : alerts::kRules) {
        if (auto alert =
                m_engine.observe(def.id, readings[static_cast<std::size_t>(def.id)], sample.TS)) {
            fired.push_back(std::move(*alert));
        }
    }
    return fired;
}

std::optional<alerts::Alert> AlertWatch::observe(alerts::RuleId rule, std::optional<double> value,
                                                 const common::Timestamp& ts,
                                                 std::string_view subject) {
    std::lock_guard lock(m_mutex);
    return m_engine.observe(rule, value, ts, subject);
}

void raiseAlert(WindowContext& ctx, const alerts::Alert& alert) {
    ctx.history.recordAlert({.TS = alert.TS,
                             .rule = std::string(alerts::defOf(alert.rule).key),
                             .value = alert.value,
                             .threshold = alert.threshold,
                             .subject = alert.subject});
    // The task copies the alert, as the caller's may be gone when it runs; ctx is held by
    // reference and must outlive the task.
    ctx.ui.dispatcher->post([&ctx, alert] { showAlert(ctx, alert); });
}

SessionCollector fileSystemAlertCollector(WindowContext& ctx) {
    return {{kFileSystemAlertPeriod,
             [&ctx](std::stop_token stop, std::chrono::nanoseconds period) {
                 common::Ticker ticker(period);
                 monitor::FsUsageProbe probe;
                 // The first reading comes at once; the wait follows it.
                 do {
                     const auto mounts = monitor::readRealFileSystems(ctx.roots.proc);
                     const auto fullest = alerts::fullestFileSystem(
                         probe.probe(mounts.value_or(std::vector<monitor::MountEntry>{}), stop));
                     // A stop may have cut the probe short, so its result is dropped rather than
                     // judged as a full reading.
                     if (stop.stop_requested()) {
                         return;
                     }
                     // With no fullest file system the rule is still observed, with no value and
                     // an empty subject.
                     const auto alert = ctx.alerts.observe(
                         alerts::RuleId::FileSystemFull,
                         fullest ? std::optional(fullest->percent) : std::nullopt,
                         common::Timestamp::now(), fullest ? fullest->mountPoint : "");
                     if (alert) {
                         raiseAlert(ctx, *alert);
                     }
                 } while (ticker.wait(stop));
             }},
            {},
            nullptr};
}

void showAlert(WindowContext& ctx, const alerts::Alert& alert) {
    const auto duration = ctx.alerts.rules()[static_cast<std::size_t>(alert.rule)].duration;
    const QString text = alertMessage(alert, duration);
    // Without a notifier the alert still reaches the log.
    if (ctx.ui.notifier) {
        ctx.ui.notifier->notify(ruleName(alert.rule), text);
    }
    ctx.shared.appendToLog(logLine(
        alert.TS, QCoreApplication::translate("Alerts", "Alert: %1").arg(text).toStdString()));
}

}  // namespace telvix::ui
