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

constexpr auto kProcessPeriod = std::chrono::seconds(2);
constexpr std::size_t kBusiestCount = 5;

// How a graph's lines are scaled: shares to 100 %, each line to its own peak, or both lines to
// the higher peak of the two.
enum class Scaling { Share, OwnPeaks, SharedPeak };

struct OverviewGraph {
    GraphSlot* slot;
    Scaling scaling;
    monitor::Series first;
    monitor::Series second;  // unused for a share
    graph::Drawing drawing;
    GraphValues values;
    std::uint64_t drawnGeneration = 0;

    void draw(const TelemetryFrame& telemetry) {
        const std::uint64_t generation = telemetry.generationOf(first);
        if (generation == drawnGeneration && slot->drawnAtItsSize()) {
            return;
        }
        drawnGeneration = generation;
        const auto& a = telemetry.of(first);
        const float width = slot->drawingWidth();
        const float height = slot->drawingHeight();
        if (scaling == Scaling::Share) {
            if (graph::DrawSparklineInto(drawing, a, width, height, 100)) {
                values.assign(a, {}, {100, 0}, telemetry.targets.TS);
                slot->setDrawing(drawing, values);
            }
            return;
        }
        const auto& b = telemetry.of(second);
        const std::size_t n = std::min(a.size(), b.size());
        const std::span<const double> drawnA(a.data(), n), drawnB(b.data(), n);
        // Both on the higher peak, but at least 1 as each would be on its own.
        const double shared = std::max({graph::peakOf(drawnA), graph::peakOf(drawnB), 1.0});
        const double topA = scaling == Scaling::OwnPeaks ? 0 : shared;
        const double topB = scaling == Scaling::OwnPeaks ? 0 : shared;
        if (graph::DrawDualSparklineInto(drawing, drawnA, drawnB, width, height, topA, topB)) {
            values.assign(drawnA, drawnB,
                          scaling == Scaling::OwnPeaks
                              ? std::array{graph::OwnScale(drawnA), graph::OwnScale(drawnB)}
                              : std::array{shared, shared},
                          telemetry.targets.TS);
            slot->setDrawing(drawing, values);
        }
    }
};

std::string percentOf(const monitor::Stats& sample, monitor::Metric metric) {
    return monitor::readable(monitor::Unit::Percent, sample.valueOr0(metric));
}

std::string swapText(const monitor::Stats& sample) {
    return sample.values[monitor::Metric::Swap]
               ? "Swap: " + percentOf(sample, monitor::Metric::Swap)
               : std::string("No swap");
}

std::string temperatureText(const monitor::Stats& sample) {
    const auto& hottest = sample.values[monitor::Metric::Temperature];
    return "Hottest processor: " +
           (hottest ? monitor::readable(monitor::Unit::Celsius, *hottest) : std::string("\u2014"));
}

// Empty where the kernel reports no pressure.
std::string pressureText(const monitor::Stats& sample) {
    using monitor::Metric;
    if (!sample.values[Metric::CpuSomeShare] && !sample.values[Metric::MemorySomeShare] &&
        !sample.values[Metric::IoSomeShare]) {
        return {};
    }
    return "Pressure, some, last 10 s: CPU " + percentOf(sample, Metric::CpuSomeShare) +
           " \u00b7 Memory " + percentOf(sample, Metric::MemorySomeShare) + " \u00b7 I/O " +
           percentOf(sample, Metric::IoSomeShare);
}

void setText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) {
        label->setText(shown);
    }
}

struct OverviewView {
    std::array<OverviewGraph, 4> graphs;
    QLabel* swap;
    QLabel* temperature;
    QLabel* pressure;
    QLabel* battery;
    std::uint64_t shownGeneration = 0;

    int operator()(const TelemetryFrame& telemetry) {
        for (OverviewGraph& g : graphs) {
            g.draw(telemetry);
        }
        if (telemetry.generation != shownGeneration) {
            shownGeneration = telemetry.generation;
            const monitor::Stats& sample = telemetry.targets;
            setText(swap, swapText(sample));
            setText(temperature, temperatureText(sample));
            const std::string pressed = pressureText(sample);
            setText(pressure, pressed);
            pressure->setVisible(!pressed.empty());
            const QString batteries = batteryLines(sample);
            if (battery->text() != batteries) {
                battery->setText(batteries);
            }
            battery->setVisible(!batteries.isEmpty());
        }
        return 0;
    }
};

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
    QPointer<ReadingTable> target(table);
    common::Collector collector{
        kProcessPeriod, [&ctx, target](std::stop_token stop, std::chrono::nanoseconds period) {
            process::ProcessReader reader(ctx.roots.proc);
            common::Ticker ticker(period);
            do {
                const auto processes = reader.read();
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
QWidget* titled(const char* title, GraphSlot* slot) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(QString::fromUtf8(title)));
    layout->addWidget(slot, 1);
    return box;
}

GraphSlot* graphSlot(const char* name, const char* accessibleName, const GraphAxes& axes) {
    auto* slot = named(new GraphSlot, name);
    slot->setAxes(axes);
    slot->setAccessibleName(QString::fromUtf8(accessibleName));
    return slot;
}

}  // namespace

Tab overviewTab(WindowContext& ctx) {
    using monitor::Series;
    using monitor::Unit;
    GraphSlot* cpu = graphSlot("overviewCpuGraph", "CPU history graph",
                               {Unit::Percent, {QStringLiteral("CPU"), {}}});
    GraphSlot* memory = graphSlot("overviewMemGraph", "Memory history graph",
                                  {Unit::Percent, {QStringLiteral("Memory"), {}}});
    GraphSlot* network = graphSlot(
        "overviewNetGraph", "Network history graph, download in red, upload in cyan",
        {Unit::BytesPerSecond, {QStringLiteral("\u2193"), QStringLiteral("\u2191")}, true});
    GraphSlot* disk =
        graphSlot("overviewDiskGraph", "Disk history graph, read in red, write in cyan",
                  {Unit::BytesPerSecond, {QStringLiteral("read"), QStringLiteral("write")}, false});
    auto* swap = named(new QLabel(QStringLiteral("No swap")), "overviewSwapLabel");
    swap->setAccessibleName(QStringLiteral("Swap"));
    auto* temperature = named(new QLabel, "overviewTempLabel");
    temperature->setAccessibleName(QStringLiteral("Hottest processor"));
    temperature->setText(QString::fromStdString(temperatureText({})));
    auto* pressure = named(new QLabel, "overviewPressureLabel");
    pressure->setAccessibleName(QStringLiteral("Pressure"));
    // Wrapping keeps its long line from widening its column at the graphs' cost.
    pressure->setWordWrap(true);
    pressure->hide();
    auto* battery = named(new QLabel, "overviewBatteryLabel");
    battery->setAccessibleName(QCoreApplication::translate("Battery", "Batteries"));
    battery->setWordWrap(true);
    battery->hide();
    auto* busiest = named(new ReadingTable({QStringLiteral("Process"), QStringLiteral("PID"),
                                            QStringLiteral("CPU"), QStringLiteral("Memory")},
                                           1),
                          "overviewProcTable");
    busiest->setAccessibleName(QStringLiteral("Busiest processes"));

    auto* page = named(new QWidget, "overviewTab");
    page->setAccessibleName(QStringLiteral("Overview"));
    auto* layout = new QGridLayout(page);
    layout->addWidget(titled("CPU", cpu), 0, 0);
    layout->addWidget(titled("Memory", memory), 0, 1);
    layout->addWidget(titled("Network (down=red, up=cyan)", network), 1, 0);
    layout->addWidget(titled("Disk (read=red, write=cyan)", disk), 1, 1);
    QWidget* readings = row({swap, temperature});
    readings->layout()->setSpacing(24);
    layout->addWidget(readings, 2, 0);
    layout->addWidget(pressure, 2, 1);
    layout->addWidget(battery, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Busiest Processes")), 4, 0, 1, 2);
    layout->addWidget(busiest, 5, 0, 1, 2);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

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
    addCollector(ctx, busiestCollector(ctx, busiest, page));
    return {page, QStringLiteral("Overview")};
}

}  // namespace telvix::ui
