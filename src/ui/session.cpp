#include "ui/session.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "common/handoff.h"
#include "monitor/sampler.h"
#include "ui/dashboard.h"
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {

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

    auto statsChan = std::make_shared<common::Handoff<monitor::Stats>>();
    session.cancel = std::make_unique<std::stop_source>();
    const std::stop_token token = session.cancel->get_token();
    common::WaitGroup& wg = session.wg;

    wg.add();
    session.tasks.emplace_back([token, statsChan, &wg] {
        monitor::Start(token, *statsChan);
        statsChan->close();
        wg.done();
    });

    wg.add();
    session.tasks.emplace_back([statsChan, &wg, &telemetry = ctx.telemetry] {
        while (const auto sample = statsChan->receive()) {
            std::lock_guard lock(telemetry.targetsMu);
            telemetry.targetCPU = sample->CPU;
            telemetry.targetRAM = sample->RAM;
            telemetry.targetUpBps = sample->NetUpBps;
            telemetry.targetDownBps = sample->NetDownBps;
            telemetry.lastStats = *sample;
            telemetry.cpuHist.Add(sample->CPU);
            telemetry.ramHist.Add(sample->RAM);
            telemetry.netUpHist.Add(sample->NetUpBps);
            telemetry.netDownHist.Add(sample->NetDownBps);
        }
        wg.done();
    });

    if (session.showPerCore) {
        wg.add();
        session.tasks.emplace_back([token, &wg, &ctx] {
            runPerCoreTask(ctx, token);
            wg.done();
        });
    }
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
    if (session.cancel) {
        session.cancel->request_stop();
    }
    session.wg.wait();
    // The tasks have passed their last step; joining them only reaps the threads.
    session.tasks.clear();
}

void attachSession(WindowContext& ctx, QApplication& app) {
    Controls& ui = ctx.ui;
    QObject::connect(ui.startBtn, &QPushButton::clicked, ui.startBtn, [&ctx] { onStart(ctx); });
    QObject::connect(ui.pauseBtn, &QPushButton::clicked, ui.pauseBtn, [&ctx] { onPause(ctx); });
    QObject::connect(ui.quitBtn, &QPushButton::clicked, ui.quitBtn,
                     [&ctx, &app] { onQuit(ctx, app); });
}

}  // namespace telvix::ui
