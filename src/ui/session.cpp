#include "ui/session.h"

#include <QApplication>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "monitor/sampler.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kSamplePeriod = std::chrono::milliseconds(500);
constexpr auto kTemperaturePeriod = std::chrono::seconds(2);

// Records a sample into the telemetry, the history and the alert rules, and wakes the refresh
// loop. Each of them only queues or keeps it under a short lock, so this runs on the sampler's
// own thread without delaying the next tick.
void deliver(WindowContext& ctx, const monitor::Stats& sample) {
    ctx.telemetry.record(sample);
    ctx.history.recordSample(sample);
    for (const alerts::Alert& alert : ctx.alerts.observe(sample)) {
        raiseAlert(ctx, alert);
    }
    ctx.ui.dispatcher->post([&ctx] { ctx.ui.dashboard->takeSample(); });
}

// Samples every period and delivers each sample.
common::Collector sampler(WindowContext& ctx) {
    return {kSamplePeriod,
            [&ctx](std::stop_token stop, std::chrono::nanoseconds period) {
                monitor::Sampler reader(ctx.roots, &ctx.sensorSlot);
                monitor::Start(
                    stop, [&ctx](const monitor::Stats& sample) { deliver(ctx, sample); }, reader,
                    period);
            },
            "sampler"};
}

// Leaves the temperatures, fans, voltages and power for the samples every 2 s while the history
// records. A source finds its chips when it opens, so one without a processor temperature or
// another input at the first look has none for the rest of the session: it is let go at once
// and nothing more is read.
common::Collector temperatures(HistoryState& history, sensors::SharedSource& shared,
                               monitor::SensorSlot& slot) {
    return common::freshEvery(
        kTemperaturePeriod,
        [&history, &shared, &slot] {
            std::shared_ptr<sensors::SensorSource> source;
            if (auto opened = shared.acquire()) {
                source = std::move(*opened);
            }
            return [&history, &slot, source, looked = false]() mutable {
                if (!source || !history.recording()) {
                    return;
                }
                const auto readings = source->read();
                const auto others = source->readMeasurements();
                slot.store(
                    readings ? sensors::sampleReadings(*readings) : monitor::TemperatureList{},
                    monitor::SensorSlot::Clock::now(),
                    others ? sensors::sampleReadings(*others) : monitor::SensorList{});
                if (!looked && readings && others && others->empty() &&
                    std::none_of(readings->begin(), readings->end(),
                                 [](const sensors::Temperature& t) { return t.cpu; })) {
                    source.reset();
                }
                looked = true;
            };
        },
        "temperatures");
}

bool onScreen(WindowContext& ctx, const SessionCollector& collector) {
    // The tab holds the page inside the scroll area that lets it scroll.
    const QWidget* current = ctx.ui.tabs->currentWidget();
    return !collector.shownWith || current == collector.shownWith ||
           (current && current->isAncestorOf(collector.shownWith));
}

// Runs the collector of that index for the rest of the session; a page-bound one gets its
// group, which followCurrentPage fills while its page shows.
void startCollector(Session& session, std::size_t index) {
    const SessionCollector& collector = session.collectors[index];
    session.started[index] = true;
    if (collector.shownWith) {
        session.pageGroups[index] = std::make_unique<common::CollectorGroup>();
    } else {
        session.group.start(collector.collector);
    }
}

bool wanted(const SessionCollector& collector) {
    return !collector.wanted || collector.wanted();
}

// Brings the page-bound collectors of a running session in line with the current tab.
void followCurrentPage(WindowContext& ctx) {
    Session& session = ctx.session;
    // pageGroups covers the collectors registered when the session started.
    for (std::size_t i = 0; i < session.pageGroups.size(); ++i) {
        common::CollectorGroup* group = session.pageGroups[i].get();
        if (!group) {
            continue;
        }
        const bool shown = onScreen(ctx, session.collectors[i]);
        if (shown && group->size() == 0) {
            group->start(session.collectors[i].collector);
        } else if (!shown && group->size() != 0) {
            group->stop();
        }
    }
}

}  // namespace

QString statusText(QStringView state) {
    // The texts of the states, which stay the English words the lamp's colour follows.
    static constexpr const char* kStates[] = {QT_TRANSLATE_NOOP("Status", "IDLE"),
                                              QT_TRANSLATE_NOOP("Status", "RUNNING"),
                                              QT_TRANSLATE_NOOP("Status", "PAUSED")};
    for (const char* known : kStates) {
        if (state == QLatin1String(known)) {
            return QCoreApplication::translate("Status", known);
        }
    }
    return state.toString();
}

QColor lampColor(QStringView state) {
    if (state == u"RUNNING") {
        return {0, 255, 198, 255};
    }
    if (state == u"PAUSED") {
        return {153, 0, 0, 255};
    }
    return {160, 160, 160, 255};
}

void addCollector(WindowContext& ctx, SessionCollector collector) {
    ctx.session.collectors.push_back(std::move(collector));
}

void onStart(WindowContext& ctx) {
    Session& session = ctx.session;
    if (session.running) {
        return;
    }
    session.running = true;
    ctx.shared.setStatus(QStringLiteral("RUNNING"));

    session.perCoreRunning = ctx.shared.showPerCore();
    session.perCoreAfter = ctx.telemetry.generation();
    session.group.start(sampler(ctx));
    session.group.start(temperatures(ctx.history, *ctx.sensorSource, ctx.sensorSlot));
    ctx.history.setMonitoring(true);
    session.pageGroups.clear();
    session.pageGroups.resize(session.collectors.size());
    session.started.assign(session.collectors.size(), false);
    for (std::size_t i = 0; i < session.collectors.size(); ++i) {
        if (wanted(session.collectors[i])) {
            startCollector(session, i);
        }
    }
    followCurrentPage(ctx);
    ctx.shared.announceSessionStart();
}

void startNowWanted(WindowContext& ctx) {
    Session& session = ctx.session;
    if (!session.running) {
        return;
    }
    for (std::size_t i = 0; i < session.started.size(); ++i) {
        if (!session.started[i] && wanted(session.collectors[i])) {
            startCollector(session, i);
        }
    }
    followCurrentPage(ctx);
}

void onPause(WindowContext& ctx) {
    Session& session = ctx.session;
    if (!session.running) {
        return;
    }
    session.running = false;
    ctx.shared.setStatus(QStringLiteral("PAUSED"));
    ctx.shared.announceSessionPause();
    stopSession(ctx);
}

void onQuit(WindowContext& ctx, QApplication& app) {
    ctx.session.quitting = true;
    if (ctx.logging.sched) {
        ctx.logging.sched->Stop();
    }
    if (ctx.session.running) {
        stopSession(ctx);
    }
    app.quit();
}

void stopSession(WindowContext& ctx) {
    Session& session = ctx.session;
    session.group.stop();
    ctx.history.setMonitoring(false);
    session.perCoreRunning = false;
    // Destroying a group stops and joins its collectors.
    session.pageGroups.clear();
}

void attachSession(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    QObject::connect(ui.tabs, &QTabWidget::currentChanged, ui.tabs, [&ctx] {
        if (ctx.session.running) {
            followCurrentPage(ctx);
        }
    });
}

}  // namespace telvix::ui
