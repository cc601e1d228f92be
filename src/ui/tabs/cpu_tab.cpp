/*
 * Builds the CPU page and hands the dashboard a view that it calls with telemetry frames. The view
 * refills the metric rows and the per-core rows once per new generation, while the load bar and
 * graph get every frame. The check box does not touch the rows itself: it writes the shared
 * setting, and that setting's change signal then updates the box, the rows and the session's
 * per-core state together.
 */
#include "ui/tabs/cpu_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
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
#include "ui/widgets/per_core_rows.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct CpuTexts {
    Q_DECLARE_TR_FUNCTIONS(CpuTab)
};

struct CpuView {
    WindowContext& ctx;
    ShareView load;
    MetricRows* rows;
    PerCoreRows* perCore;
    std::uint64_t perCoreShown = 0;  // the generation whose per-core values the rows show
    std::uint64_t rowsShown = 0;     // the generation the metric rows show

    int operator()(const TelemetryFrame& telemetry) {
        const Session& session = ctx.session;
        // The sample must be newer than the one that was current when per-core reading was
        // switched on: with perCoreAfter at 7, generation 7 is skipped and 8 is shown. An empty
        // list leaves perCoreShown alone and the earlier values in place.
        if (session.perCoreRunning && telemetry.generation > session.perCoreAfter &&
            telemetry.generation != perCoreShown && !telemetry.targets.PerCore.empty()) {
            perCoreShown = telemetry.generation;
            perCore->showValues(telemetry.targets.PerCore);
        }
        // Frames can repeat a generation, so the rows are filled once for each; a frame of
        // generation 0 equals the starting value and fills nothing.
        if (telemetry.generation != rowsShown) {
            rowsShown = telemetry.generation;
            rows->showValues(telemetry.targets);
        }
        return load(telemetry);
    }
};

// Setting the box to its own state again emits nothing, so this settles at once.
void followShowPerCore(WindowContext& ctx, QCheckBox* toggle, PerCoreRows* perCore, bool show) {
    perCore->setVisible(show);
    toggle->setChecked(show);
    // Ticked during a session, the rows show for the rest of it, from the next sample on.
    Session& session = ctx.session;
    // Unticking only hides the rows: perCoreRunning stays set, so ticking again in the same
    // session keeps the first perCoreAfter and shows values without a new wait.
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
    auto* cpuBar = named(new FractionBar, "cpuBar");
    auto* cpuGraphBox = named(new GraphSlot, "cpuGraphBox");
    cpuGraphBox->setAxes({monitor::Unit::Percent, {CpuTexts::tr("CPU"), {}}});
    QCheckBox* perCoreToggle = checkBox("perCoreToggle", CpuTexts::tr("Show Per-Core CPU"), false);
    auto* perCore = named(new PerCoreRows, "perCoreBox");
    // Hidden to match the unticked box; from here on followShowPerCore changes the two together.
    perCore->hide();
    auto* rows = new MetricRows("CPU");
    QScrollArea* page = verticalScroll(
        "cpuTab", 720, 520,
        stack({new QLabel(CpuTexts::tr("CPU")), cpuBar, new QLabel(CpuTexts::tr("CPU History")),
               cpuGraphBox, rows, separator(), perCoreToggle, perCore},
              cpuGraphBox));
    page->setAccessibleName(CpuTexts::tr("CPU"));
    cpuBar->setAccessibleName(CpuTexts::tr("CPU load"));
    cpuGraphBox->setAccessibleName(CpuTexts::tr("CPU history graph"));
    perCore->setAccessibleName(CpuTexts::tr("Per-core CPU load"));

    ui.dashboard->addView(page, {monitor::Series::CPU},
                          CpuView{ctx,
                                  ShareView(cpuBar, cpuGraphBox, monitor::Series::CPU,
                                            ui.dashboard->eased(&monitor::Stats::CPU)),
                                  rows, perCore, 0, 0});
    // The lambda holds ctx by reference, so the context must outlive the check box, whose end also
    // ends the connection.
    QObject::connect(perCoreToggle, &QCheckBox::toggled, perCoreToggle,
                     [&ctx](bool checked) { ctx.shared.setShowPerCore(checked); });
    QObject::connect(&ctx.shared, &SharedSettings::showPerCoreChanged, perCoreToggle,
                     [&ctx, perCoreToggle, perCore](bool show) {
                         followShowPerCore(ctx, perCoreToggle, perCore, show);
                     });
    return {page, CpuTexts::tr("CPU")};
}

}  // namespace telvix::ui
