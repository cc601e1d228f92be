#include "ui/tabs/cpu_tab.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "common/ticker.h"
#include "graph/sparkline.h"
#include "monitor/proc_reader.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/session.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kPerCorePeriod = std::chrono::milliseconds(500);

struct CpuView {
    Controls& ui;
    double curCPU = 0;
    graph::Drawing drawing;

    void operator()(const TelemetryFrame& telemetry) {
        curCPU = ease(curCPU, telemetry.targets.CPU);
        ui.cpuBar->setFraction(curCPU / 100);
        if (graph::DrawSparklineInto(drawing, telemetry.of(monitor::Series::CPU),
                                     ui.cpuGraphBox->drawingWidth(),
                                     ui.cpuGraphBox->drawingHeight(), 100)) {
            ui.cpuGraphBox->setDrawing(drawing);
        }
    }
};

// Every period, the per-CPU percentages posted to the GUI thread; never waits for it. The
// first ones measure the collector's first period, not the time since the last session.
SessionCollector perCoreCollector(WindowContext& ctx) {
    common::Collector collector{
        kPerCorePeriod, [&ctx](std::stop_token stop, std::chrono::nanoseconds period) {
            monitor::ProcReader& reader = monitor::systemReader();
            static_cast<void>(reader.perCpuPercent());
            common::Ticker ticker(period);
            while (ticker.wait(stop)) {
                auto percents = reader.perCpuPercent();
                if (!percents || percents->empty()) {
                    continue;
                }
                ctx.ui.dispatcher->post(
                    [&ctx, values = std::move(*percents)] { showPerCoreValues(ctx, values); });
            }
        }};
    // Ticking the box during a session starts it for the rest of the session.
    return {std::move(collector), [&ctx] { return ctx.session.showPerCore; }};
}

}  // namespace

Tab cpuTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.cpuBar = named(new FractionBar, "cpuBar");
    ui.cpuGraphBox = named(new GraphSlot, "cpuGraphBox");
    ui.perCoreToggle = checkBox("perCoreToggle", "Show Per-Core CPU", false);
    ui.perCoreBox = named(new QWidget, "perCoreBox");
    ui.perCoreLayout = new QVBoxLayout(ui.perCoreBox);
    ui.perCoreLayout->setContentsMargins(0, 0, 0, 0);
    ui.perCoreBox->hide();
    ui.cpuTab = verticalScroll("cpuTab", 720, 520,
                               stack({new QLabel(QStringLiteral("CPU")), ui.cpuBar,
                                      new QLabel(QStringLiteral("CPU History")), ui.cpuGraphBox,
                                      separator(), ui.perCoreToggle, ui.perCoreBox}));
    ui.cpuTab->setAccessibleName(QStringLiteral("CPU"));
    ui.cpuBar->setAccessibleName(QStringLiteral("CPU load"));
    ui.cpuGraphBox->setAccessibleName(QStringLiteral("CPU history graph"));
    ui.perCoreBox->setAccessibleName(QStringLiteral("Per-core CPU load"));

    ui.dashboard->addView(CpuView{ui, 0, {}});
    addCollector(ctx, perCoreCollector(ctx));
    QObject::connect(ui.perCoreToggle, &QCheckBox::toggled, ui.perCoreToggle,
                     [&ctx](bool checked) { setShowPerCore(ctx, checked); });
    return {ui.cpuTab, QStringLiteral("CPU")};
}

void setShowPerCore(WindowContext& ctx, bool show) {
    // Setting the other box to its own state again emits nothing, so this settles at once.
    ctx.session.showPerCore = show;
    ctx.ui.perCoreBox->setVisible(show);
    ctx.ui.perCoreToggle->setChecked(show);
    ctx.ui.perCoreToggleSettings->setChecked(show);
    if (show) {
        startNowWanted(ctx);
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

}  // namespace telvix::ui
