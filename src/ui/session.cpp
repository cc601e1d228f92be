#include "ui/session.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <memory>
#include <thread>

#include "common/handoff.h"
#include "monitor/sampler.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kSamplePeriod = std::chrono::milliseconds(500);

// Samples every period, records each sample into the telemetry and wakes the refresh loop.
// The forwarding thread is the sampler's own: it ends when the sampler closes the queue behind
// its last sample.
common::Collector sampler(WindowContext& ctx) {
    return {kSamplePeriod,
            [&ctx](std::stop_token stop, std::chrono::nanoseconds period) {
                common::Handoff<monitor::Stats> samples;
                const std::jthread forwarding([&] {
                    common::nameThisThread("forwarding");
                    while (const auto sample = samples.receive()) {
                        ctx.telemetry.record(*sample);
                        ctx.ui.dispatcher->post([&ctx] { ctx.ui.dashboard->wake(); });
                    }
                });
                monitor::Start(stop, samples, monitor::systemReader(), period);
                samples.close();
            },
            "sampler"};
}

bool onScreen(WindowContext& ctx, const SessionCollector& collector) {
    return !collector.shownWith || ctx.ui.tabs->currentWidget() == collector.shownWith;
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

QColor lampColor(QStringView state) {
    if (state == u"RUNNING") {
        return {0, 255, 198, 255};
    }
    if (state == u"PAUSED") {
        return {153, 0, 0, 255};
    }
    return {160, 160, 160, 255};
}

void setStatus(WindowContext& ctx, const QString& state) {
    ctx.ui.statusLabel->setText(state);
    ctx.ui.led->setColor(lampColor(state));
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
    Controls& ui = ctx.ui;
    ui.startBtn->setEnabled(false);
    for (QPushButton* button :
         {ui.pauseBtn, ui.snapBtn, ui.exportJSONBtn, ui.exportCSVBtn, ui.exportHTMLBtn}) {
        button->setEnabled(true);
    }
    setStatus(ctx, QStringLiteral("RUNNING"));

    session.perCoreRunning = session.showPerCore;
    session.perCoreAfter = ctx.telemetry.generation();
    session.group.start(sampler(ctx));
    session.pageGroups.clear();
    for (const SessionCollector& collector : session.collectors) {
        const bool wanted = !collector.wanted || collector.wanted();
        if (wanted && collector.shownWith) {
            session.pageGroups.push_back(std::make_unique<common::CollectorGroup>());
            continue;
        }
        session.pageGroups.push_back(nullptr);
        if (wanted) {
            session.group.start(collector.collector);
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
    ctx.ui.pauseBtn->setEnabled(false);
    ctx.ui.startBtn->setEnabled(true);
    setStatus(ctx, QStringLiteral("PAUSED"));
    stopSession(ctx);
}

void onQuit(WindowContext& ctx, QApplication& app) {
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
    session.perCoreRunning = false;
    // Destroying a group stops and joins its collectors.
    session.pageGroups.clear();
}

void attachSession(WindowContext& ctx, QApplication& app) {
    Controls& ui = ctx.ui;
    QObject::connect(ui.startBtn, &QPushButton::clicked, ui.startBtn, [&ctx] { onStart(ctx); });
    QObject::connect(ui.pauseBtn, &QPushButton::clicked, ui.pauseBtn, [&ctx] { onPause(ctx); });
    QObject::connect(ui.quitBtn, &QPushButton::clicked, ui.quitBtn,
                     [&ctx, &app] { onQuit(ctx, app); });
    QObject::connect(ui.tabs, &QTabWidget::currentChanged, ui.tabs, [&ctx] {
        if (ctx.session.running) {
            followCurrentPage(ctx);
        }
    });
}

}  // namespace telvix::ui
