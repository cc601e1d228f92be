#include "ui/dashboard.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <mutex>

#include "common/number_format.h"
#include "common/ticker.h"
#include "monitor/proc_reader.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {

namespace {

constexpr int kFrameMs = 33;
constexpr float kGraphWidth = 620;
constexpr float kGraphHeight = 120;
constexpr auto kPerCorePeriod = std::chrono::milliseconds(500);

}  // namespace

double ease(double current, double target) {
    return current + (target - current) * kEasing;
}

Dashboard::Dashboard(WindowContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &Dashboard::frame);
    m_timer.start();
}

void Dashboard::frame() {
    Telemetry& telemetry = m_ctx.telemetry;
    double targetCPU, targetRAM, targetUpBps, targetDownBps;
    {
        std::lock_guard lock(telemetry.targetsMu);
        targetCPU = telemetry.targetCPU;
        targetRAM = telemetry.targetRAM;
        targetUpBps = telemetry.targetUpBps;
        targetDownBps = telemetry.targetDownBps;
        telemetry.cpuHist.ValuesInto(m_cpuValues);
        telemetry.ramHist.ValuesInto(m_ramValues);
        telemetry.netUpHist.ValuesInto(m_upValues);
        telemetry.netDownHist.ValuesInto(m_downValues);
    }
    m_curCPU = ease(m_curCPU, targetCPU);
    m_curRAM = ease(m_curRAM, targetRAM);
    m_curUpBps = ease(m_curUpBps, targetUpBps);
    m_curDownBps = ease(m_curDownBps, targetDownBps);

    Controls& ui = m_ctx.ui;
    ui.cpuBar->setFraction(m_curCPU / 100);
    ui.ramBar->setFraction(m_curRAM / 100);

    m_netScratch.assign("Net: ");
    common::appendFixed(m_netScratch, m_curDownBps, 0);
    m_netScratch.append(" B/s down | ");
    common::appendFixed(m_netScratch, m_curUpBps, 0);
    m_netScratch.append(" B/s up");
    if (m_netScratch != m_netText) {
        m_netText.swap(m_netScratch);
        ui.netLabel->setText(QString::fromStdString(m_netText));
    }

    if (graph::DrawSparklineInto(m_cpuDrawing, m_cpuValues, kGraphWidth, kGraphHeight, 100)) {
        ui.cpuGraphBox->setDrawing(m_cpuDrawing);
    }
    if (graph::DrawSparklineInto(m_ramDrawing, m_ramValues, kGraphWidth, kGraphHeight, 100)) {
        ui.memGraphBox->setDrawing(m_ramDrawing);
    }
    if (graph::DrawDualSparklineInto(m_netDrawing, m_downValues, m_upValues, kGraphWidth,
                                     kGraphHeight, 0, 0)) {
        ui.netGraphBox->setDrawing(m_netDrawing);
    }
}

void runPerCoreTask(WindowContext& ctx, std::stop_token stop) {
    common::Ticker ticker(kPerCorePeriod);
    while (ticker.wait(stop)) {
        auto percents = monitor::systemReader().perCpuPercent();
        if (!percents || percents->empty()) {
            continue;
        }
        ctx.ui.dispatcher->post(
            [&ctx, values = std::move(*percents)] { showPerCoreValues(ctx, values); });
    }
}

void rebuildPerCoreBars(WindowContext& ctx, int count) {
    Controls& ui = ctx.ui;
    while (QLayoutItem* item = ui.perCoreLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ui.perCoreBars.clear();
    for (int i = 0; i < count; ++i) {
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString name = QStringLiteral("Core ") + QString::number(i);
        rowLayout->addWidget(new QLabel(name));
        auto* bar = new FractionBar;
        bar->setAccessibleName(name);
        rowLayout->addWidget(bar);
        ui.perCoreLayout->addWidget(row);
        ui.perCoreBars.push_back(bar);
    }
}

void showPerCoreValues(WindowContext& ctx, std::span<const double> percents) {
    auto& bars = ctx.ui.perCoreBars;
    if (percents.size() != bars.size()) {
        rebuildPerCoreBars(ctx, static_cast<int>(percents.size()));
    }
    for (std::size_t i = 0; i < std::min(percents.size(), bars.size()); ++i) {
        bars[i]->setFraction(percents[i] / 100);
    }
}

void attachPerCoreToggles(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    // Setting the other box to its own state again emits nothing, so this settles at once.
    const auto onToggled = [&ctx](bool checked) {
        ctx.session.showPerCore = checked;
        ctx.ui.perCoreBox->setVisible(checked);
        ctx.ui.perCoreToggle->setChecked(checked);
        ctx.ui.perCoreToggleSettings->setChecked(checked);
    };
    for (QCheckBox* box : {ui.perCoreToggle, ui.perCoreToggleSettings}) {
        QObject::connect(box, &QCheckBox::toggled, box, onToggled);
    }
}

}  // namespace telvix::ui
