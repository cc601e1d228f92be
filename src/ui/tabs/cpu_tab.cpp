#include "ui/tabs/cpu_tab.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/ticker.h"
#include "ui/dashboard.h"
#include "ui/session.h"
#include "ui/share_view.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/metric_rows.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct CpuView {
    WindowContext& ctx;
    ShareView load;
    MetricRows* rows;
    std::uint64_t perCoreShown = 0;  // the generation whose per-core values the rows show
    std::uint64_t rowsShown = 0;     // the generation the metric rows show

    int operator()(const TelemetryFrame& telemetry) {
        const Session& session = ctx.session;
        if (session.perCoreRunning && telemetry.generation > session.perCoreAfter &&
            telemetry.generation != perCoreShown && !telemetry.targets.PerCore.empty()) {
            perCoreShown = telemetry.generation;
            showPerCoreValues(ctx, telemetry.targets.PerCore);
        }
        if (telemetry.generation != rowsShown) {
            rowsShown = telemetry.generation;
            rows->showValues(telemetry.targets);
        }
        return load(telemetry);
    }
};

// Setting the box to its own state again emits nothing, so this settles at once.
void followShowPerCore(WindowContext& ctx, bool show) {
    ctx.ui.perCoreBox->setVisible(show);
    ctx.ui.perCoreToggle->setChecked(show);
    // Ticked during a session, the rows show for the rest of it, from the next sample on.
    Session& session = ctx.session;
    if (show && session.running && !session.perCoreRunning) {
        session.perCoreRunning = true;
        session.perCoreAfter = ctx.telemetry.generation();
    }
    if (show) {
        startNowWanted(ctx);
    }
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
    auto* rows = new MetricRows("CPU");
    ui.cpuTab = verticalScroll("cpuTab", 720, 520,
                               stack({new QLabel(QStringLiteral("CPU")), ui.cpuBar,
                                      new QLabel(QStringLiteral("CPU History")), ui.cpuGraphBox,
                                      rows, separator(), ui.perCoreToggle, ui.perCoreBox},
                                     ui.cpuGraphBox));
    ui.cpuTab->setAccessibleName(QStringLiteral("CPU"));
    ui.cpuBar->setAccessibleName(QStringLiteral("CPU load"));
    ui.cpuGraphBox->setAccessibleName(QStringLiteral("CPU history graph"));
    ui.perCoreBox->setAccessibleName(QStringLiteral("Per-core CPU load"));

    ui.dashboard->addView(ui.cpuTab, {monitor::Series::CPU},
                          CpuView{ctx,
                                  ShareView(ui.cpuBar, ui.cpuGraphBox, monitor::Series::CPU,
                                            ui.dashboard->eased(&monitor::Stats::CPU)),
                                  rows, 0, 0});
    QObject::connect(ui.perCoreToggle, &QCheckBox::toggled, ui.perCoreToggle,
                     [&ctx](bool checked) { ctx.shared.setShowPerCore(checked); });
    QObject::connect(&ctx.shared, &SharedSettings::showPerCoreChanged, ui.perCoreToggle,
                     [&ctx](bool show) { followShowPerCore(ctx, show); });
    return {ui.cpuTab, QStringLiteral("CPU")};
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
