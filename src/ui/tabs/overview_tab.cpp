/*
 * Builds the Overview page and feeds it along two separate paths. The dashboard calls OverviewView
 * with telemetry frames: its four graphs redraw on a new generation or size, and its labels change
 * once per sample. The process table is filled by a collector, which reads the processes away from
 * the GUI thread and posts finished rows to it through the dispatcher. The widgets are made first,
 * as both paths hold pointers to them.
 */
#include "ui/tabs/overview_tab.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ticker.h"
#include "common/units.h"
#include "graph/axis.h"
#include "graph/sparkline.h"
#include "process/busiest.h"
#include "process/process_reader.h"
#include "ui/battery_view.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/session.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct OverviewTexts {
    Q_DECLARE_TR_FUNCTIONS(OverviewTab)
};

constexpr auto kProcessPeriod = std::chrono::seconds(2);
constexpr std::size_t kBusiestCount = 5;

// How a graph's lines are scaled: shares to 100 %, each line to its own peak, or both lines to
// the higher peak of the two.
enum class Scaling { Share, OwnPeaks, SharedPeak };

// One graph with the state it needs to decide whether to redraw. The drawing and values are
// members so that they are kept from one redraw to the next.
struct OverviewGraph {
    GraphSlot* slot;
    Scaling scaling;
    monitor::Series first;
    monitor::Series second;  // unused for a share
    graph::Drawing drawing;
    GraphValues values;
    std::uint64_t drawnGeneration = 0;

    void draw(const TelemetryFrame& telemetry) {
        // For a two-line graph the first series' generation stands for both, so the two must come
        // from the same samples.
        const std::uint64_t generation = telemetry.generationOf(first);
        // Both conditions are needed: the generation catches new data, and the size check catches
        // a resize between two samples.
        if (generation == drawnGeneration && slot->drawnAtItsSize()) {
            return;
        }
        drawnGeneration = generation;
        const auto& a = telemetry.of(first);
        const float width = slot->drawingWidth();
        const float height = slot->drawingHeight();
        // A share is drawn against a fixed 100, so a reading of 50 stands at half the height
        // whatever the peak is. The empty second span and the 0 beside the 100 stand for the line
        // it does not have.
        if (scaling == Scaling::Share) {
            if (graph::DrawSparklineInto(drawing, a, width, height, 100)) {
                values.assign(a, {}, {100, 0}, telemetry.targets.TS);
                slot->setDrawing(drawing, values);
            }
            return;
        }
        const auto& b = telemetry.of(second);
        // Cut to the shorter length before anything else, so the peaks, the drawing and the values
        // all cover the same points.
        const std::size_t n = std::min(a.size(), b.size());
        const std::span<const double> drawnA(a.data(), n), drawnB(b.data(), n);
        // Both on the higher peak, but at least 1 as each would be on its own.
        const double shared = std::max({graph::peakOf(drawnA), graph::peakOf(drawnB), 1.0});
        // A top of 0 leaves a line to its own peak. With peaks of 300 and 50, SharedPeak passes
        // 300 for both, so the second line's peak reaches a sixth of the height. When every
        // reading is 0 the shared top is 1.
        const double topA = scaling == Scaling::OwnPeaks ? 0 : shared;
        const double topB = scaling == Scaling::OwnPeaks ? 0 : shared;
        if (graph::DrawDualSparklineInto(drawing, drawnA, drawnB, width, height, topA, topB)) {
            // The scales given here must match the ones the lines were drawn with, or the figures
            // shown with the graph would not fit its lines.
            values.assign(drawnA, drawnB,
                          scaling == Scaling::OwnPeaks
                              ? std::array{graph::OwnScale(drawnA), graph::OwnScale(drawnB)}
                              : std::array{shared, shared},
                          telemetry.targets.TS);
            slot->setDrawing(drawing, values);
        }
    }
};

// A metric without a reading comes out as 0 percent, so callers that must tell the two apart check
// the value first.
QString percentOf(const monitor::Stats& sample, monitor::Metric metric) {
    return QString::fromStdString(
        monitor::readable(monitor::Unit::Percent, sample.valueOr0(metric)));
}

// Tests whether there is a value, not whether it is above zero: swap that exists but is unused
// still shows its 0 percent.
QString swapText(const monitor::Stats& sample) {
    return sample.values[monitor::Metric::Swap]
               ? OverviewTexts::tr("Swap: %1").arg(percentOf(sample, monitor::Metric::Swap))
               : OverviewTexts::tr("No swap");
}

// Without a reading the label shows a dash, which is also what it gets from an empty sample when
// the page is built.
QString temperatureText(const monitor::Stats& sample) {
    const auto& hottest = sample.values[monitor::Metric::Temperature];
    return OverviewTexts::tr("Hottest processor: %1")
        .arg(hottest ? QString::fromStdString(monitor::readable(monitor::Unit::Celsius, *hottest))
                     : QStringLiteral("\u2014"));
}

// Empty where the kernel reports no pressure.
QString pressureText(const monitor::Stats& sample) {
    using monitor::Metric;
    // One reading out of the three is enough to show the line; the missing ones then print as 0
    // percent through percentOf.
    if (!sample.values[Metric::CpuSomeShare] && !sample.values[Metric::MemorySomeShare] &&
        !sample.values[Metric::IoSomeShare]) {
        return {};
    }
    return OverviewTexts::tr("Pressure, some, last 10 s: CPU %1 \u00b7 Memory %2 \u00b7 I/O %3")
        .arg(percentOf(sample, Metric::CpuSomeShare), percentOf(sample, Metric::MemorySomeShare),
             percentOf(sample, Metric::IoSomeShare));
}

void setText(QLabel* label, const QString& shown) {
    if (label->text() != shown) {
        label->setText(shown);
    }
}

// What the dashboard calls for this tab. It works on the GUI widgets directly, while the process
// table is left to the collector.
struct OverviewView {
    std::array<OverviewGraph, 4> graphs;
    QLabel* swap;
    QLabel* temperature;
    QLabel* pressure;
    QLabel* battery;
    std::uint64_t shownGeneration = 0;

    int operator()(const TelemetryFrame& telemetry) {
        // The graphs are asked on every call because a slot may have changed size since the last
        // sample; the labels below depend on the sample alone.
        for (OverviewGraph& g : graphs) {
            g.draw(telemetry);
        }
        if (telemetry.generation != shownGeneration) {
            shownGeneration = telemetry.generation;
            const monitor::Stats& sample = telemetry.targets;
            setText(swap, swapText(sample));
            setText(temperature, temperatureText(sample));
            const QString pressed = pressureText(sample);
            setText(pressure, pressed);
            // An empty label would still take its place in the grid, so it is hidden, and it comes
            // back with the first sample that has a reading.
            pressure->setVisible(!pressed.isEmpty());
            const QString batteries = batteryLines(sample);
            if (battery->text() != batteries) {
                battery->setText(batteries);
            }
            battery->setVisible(!batteries.isEmpty());
        }
        // Nothing on this page is eased, so there is no later frame to ask for between samples.
        return 0;
    }
};

// The cells follow the order of the column titles in overviewTab: name, PID, CPU, memory.
std::vector<QStringList> processRows(const std::vector<process::Process>& processes) {
    std::vector<QStringList> rows;
    rows.reserve(processes.size());
    for (const process::Process& p : processes) {
        rows.push_back(
            {QString::fromStdString(p.name), QString::number(p.key.pid),
             QString::fromStdString(monitor::readable(monitor::Unit::Percent, p.cpuPercent)),
             QString::fromStdString(common::readableBytes(static_cast<double>(p.residentBytes)))});
    }
    return rows;
}

// Reads the processes while the tab shows during a session and posts the busiest to the table;
// never waits for the GUI thread.
SessionCollector busiestCollector(WindowContext& ctx, ReadingTable* table, QWidget* page) {
    // The table may be destroyed while rows are still on their way. The pointer then turns null,
    // and it is tested in the posted job, on the GUI thread, where the table is also destroyed.
    QPointer<ReadingTable> target(table);
    common::Collector collector{
        kProcessPeriod, [&ctx, target](std::stop_token stop, std::chrono::nanoseconds period) {
            // The reader and ticker belong to one run of the collector, so every read in that run
            // uses the same reader and the next run starts with new ones.
            process::ProcessReader reader(ctx.roots.proc);
            common::Ticker ticker(period);
            // Reading before the first wait fills the table without first letting a whole period
            // of 2 s pass.
            do {
                const auto processes = reader.read();
                // The rows are built here, as the job is made, so the GUI thread only has to set
                // them and the job holds no reference to the list of processes.
                ctx.ui.dispatcher->post(
                    [target, rows = processRows(process::busiest(processes, kBusiestCount))] {
                        if (target) {
                            target->setRows(rows);
                        }
                    });
            } while (ticker.wait(stop));
        }};
    return {std::move(collector), {}, page};
}

// A title above a graph that takes the spare height.
QWidget* titled(const QString& title, GraphSlot* slot) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(title));
    // The stretch of 1 gives the spare height to the graph and leaves the title at its own height.
    layout->addWidget(slot, 1);
    return box;
}

GraphSlot* graphSlot(const char* name, const QString& accessibleName, const GraphAxes& axes) {
    auto* slot = named(new GraphSlot, name);
    slot->setAxes(axes);
    slot->setAccessibleName(accessibleName);
    return slot;
}

}  // namespace

// Lays the page out in two columns: graphs in rows 0 and 1, readings in rows 2 and 3, the process
// title and table in rows 4 and 5. The order of the calls matters in one respect: the view and the
// collector come last, once the widgets they point to exist.
Tab overviewTab(WindowContext& ctx) {
    using monitor::Series;
    using monitor::Unit;
    GraphSlot* cpu = graphSlot("overviewCpuGraph", OverviewTexts::tr("CPU history graph"),
                               {Unit::Percent, {OverviewTexts::tr("CPU"), {}}});
    GraphSlot* memory = graphSlot("overviewMemGraph", OverviewTexts::tr("Memory history graph"),
                                  {Unit::Percent, {OverviewTexts::tr("Memory"), {}}});
    // The last flag of the axes is true for this graph, whose lines have a scale each, and false
    // for the disk graph, whose lines share one. It has to change together with the Scaling given
    // to the view below.
    GraphSlot* network = graphSlot(
        "overviewNetGraph",
        OverviewTexts::tr("Network history graph, download in red, upload in cyan"),
        {Unit::BytesPerSecond, {QStringLiteral("\u2193"), QStringLiteral("\u2191")}, true});
    GraphSlot* disk = graphSlot(
        "overviewDiskGraph", OverviewTexts::tr("Disk history graph, read in red, write in cyan"),
        {Unit::BytesPerSecond, {OverviewTexts::tr("read"), OverviewTexts::tr("write")}, false});
    auto* swap = named(new QLabel(OverviewTexts::tr("No swap")), "overviewSwapLabel");
    swap->setAccessibleName(OverviewTexts::tr("Swap"));
    auto* temperature = named(new QLabel, "overviewTempLabel");
    temperature->setAccessibleName(OverviewTexts::tr("Hottest processor"));
    temperature->setText(temperatureText({}));
    auto* pressure = named(new QLabel, "overviewPressureLabel");
    pressure->setAccessibleName(OverviewTexts::tr("Pressure"));
    // Wrapping keeps its long line from widening its column at the graphs' cost.
    pressure->setWordWrap(true);
    pressure->hide();
    auto* battery = named(new QLabel, "overviewBatteryLabel");
    battery->setAccessibleName(QCoreApplication::translate("Battery", "Batteries"));
    battery->setWordWrap(true);
    battery->hide();
    auto* busiest = named(new ReadingTable({OverviewTexts::tr("Process"), OverviewTexts::tr("PID"),
                                            OverviewTexts::tr("CPU"), OverviewTexts::tr("Memory")},
                                           1),
                          "overviewProcTable");
    busiest->setAccessibleName(OverviewTexts::tr("Busiest processes"));

    auto* page = named(new QWidget, "overviewTab");
    page->setAccessibleName(OverviewTexts::tr("Overview"));
    auto* layout = new QGridLayout(page);
    layout->addWidget(titled(OverviewTexts::tr("CPU"), cpu), 0, 0);
    layout->addWidget(titled(OverviewTexts::tr("Memory"), memory), 0, 1);
    layout->addWidget(titled(OverviewTexts::tr("Network (down=red, up=cyan)"), network), 1, 0);
    layout->addWidget(titled(OverviewTexts::tr("Disk (read=red, write=cyan)"), disk), 1, 1);
    QWidget* readings = row({swap, temperature});
    readings->layout()->setSpacing(24);
    layout->addWidget(readings, 2, 0);
    layout->addWidget(pressure, 2, 1);
    layout->addWidget(battery, 3, 0, 1, 2);
    layout->addWidget(new QLabel(OverviewTexts::tr("Busiest Processes")), 4, 0, 1, 2);
    layout->addWidget(busiest, 5, 0, 1, 2);
    // Only the graph rows stretch, so extra window height goes to them first, shared equally
    // between the two.
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    // Equal stretch keeps the left and right graphs growing at the same rate.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // The list names each series the four graphs draw, so a graph given another series needs it
    // added here too. The two share graphs repeat their first series as the second, which draw
    // does not read for them.
    ctx.ui.dashboard->addView(
        page,
        {Series::CPU, Series::RAM, Series::NetDownBps, Series::NetUpBps, Series::DiskReadBps,
         Series::DiskWriteBps},
        OverviewView{
            {OverviewGraph{cpu, Scaling::Share, Series::CPU, Series::CPU, {}, {}, 0},
             OverviewGraph{memory, Scaling::Share, Series::RAM, Series::RAM, {}, {}, 0},
             OverviewGraph{
                 network, Scaling::OwnPeaks, Series::NetDownBps, Series::NetUpBps, {}, {}, 0},
             OverviewGraph{
                 disk, Scaling::SharedPeak, Series::DiskReadBps, Series::DiskWriteBps, {}, {}, 0}},
            swap,
            temperature,
            pressure,
            battery,
            0});
    // Passing the page lets the collector run only while this tab shows, so the processes are not
    // read for a table out of view.
    addCollector(ctx, busiestCollector(ctx, busiest, page));
    return {page, OverviewTexts::tr("Overview")};
}

}  // namespace telvix::ui
