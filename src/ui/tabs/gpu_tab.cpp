/*
 * Shows each GPU's readings in a panel of its own and, below, the GPU memory of processes.
 * Telemetry frames reach GpuView, which creates a panel the first time it meets a GPU's id and
 * then feeds it each new sample. Process scans run in a collector off the GUI thread and are
 * posted back to it. Both paths meet in one shared ProcessList, because the scan knows a GPU by
 * its PCI address and only the samples supply the id to show. A separate event filter decides
 * once, at the window's first show, whether the tab is visible.
 */
#include "ui/tabs/gpu_tab.h"

#include <QCoreApplication>  // Q_DECLARE_TR_FUNCTIONS
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "graph/ring_buffer.h"
#include "graph/sparkline.h"
#include "monitor/gpu/gpu_reader.h"
#include "monitor/registry.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kProcessPeriod = std::chrono::seconds(2);
constexpr std::size_t kGraphHistory = 240;  // two minutes of samples

struct GpuTab {
    Q_DECLARE_TR_FUNCTIONS(GpuTab)
};

QString shown(monitor::Unit unit, double value) {
    return QString::fromStdString(monitor::readable(unit, value));
}

// One value of a GPU: its line and its graph, shown once the GPU reported the value.
struct GpuValue {
    monitor::Unit unit;
    QLabel* label = nullptr;
    GraphSlot* graphBox = nullptr;
    graph::RingBuffer history{kGraphHistory};
    std::vector<double> values = {};
    graph::Drawing drawing = {};
    GraphValues drawn = {};
    bool seen = false;

    // The text is updated on every call, but a missing value adds no point: the graph keeps its
    // last drawing, and readings on either side of the gap become neighbours. A top of 0 or less
    // asks for a scale that follows the history.
    void add(const std::optional<double>& value, const QString& text, double top,
             const common::Timestamp& ts) {
        label->setText(text);
        if (!value) {
            return;
        }
        // The graph box starts hidden and is shown at the first real value, before its drawing
        // size is asked for below. It is not hidden again if the value later goes missing.
        if (!seen) {
            seen = true;
            graphBox->show();
        }
        history.Add(*value);
        history.ValuesInto(values);
        // A graph without a fixed top grows with its values.
        const double scaleTop =
            top > 0 ? top : std::max(1.0, *std::max_element(values.begin(), values.end()));
        if (graph::DrawSparklineInto(drawing, values, graphBox->drawingWidth(),
                                     graphBox->drawingHeight(), scaleTop)) {
            drawn.assign(values, {}, {scaleTop, 0}, ts);
            graphBox->setDrawing(drawing, drawn);
        }
    }
};

// What the tab shows of one GPU. GUI thread.
struct GpuPanel {
    QWidget* box = nullptr;
    QLabel* title = nullptr;
    // The order is fixed: busy share, memory, temperature, power. The names and lines arrays in
    // the constructor and the indexes in show() rely on it.
    std::array<GpuValue, 4> values{GpuValue{monitor::Unit::Percent}, GpuValue{monitor::Unit::Bytes},
                                   GpuValue{monitor::Unit::Celsius},
                                   GpuValue{monitor::Unit::Watts}};

    // The title and the accessible names are set once from the first reading; later samples change
    // only the value lines and graphs. The box has no parent until GpuView adds it to its layout.
    explicit GpuPanel(const monitor::GpuReading& gpu) {
        box = named(new QWidget, "gpuPanel");
        box->setProperty("gpu", QString::fromStdString(gpu.id));
        box->setAccessibleName(QString::fromStdString(gpu.name));
        title = boldLabel(
            QString::fromStdString(gpu.name + " \u00b7 " + gpu.id + " \u00b7 " + gpu.driver));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(title, 0, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        const std::array<const char*, 4> names{"gpuBusyGraph", "gpuMemoryGraph",
                                               "gpuTemperatureGraph", "gpuPowerGraph"};
        const std::array<QString, 4> lines{GpuTab::tr("Busy"), GpuTab::tr("Memory"),
                                           GpuTab::tr("Temperature"), GpuTab::tr("Power")};
        for (std::size_t i = 0; i < values.size(); ++i) {
            GpuValue& value = values[i];
            value.label = new QLabel;
            value.label->setWordWrap(true);  // a reason why a value is missing can be long
            value.graphBox = named(new GraphSlot, names[i]);
            value.graphBox->setAxes({value.unit, {lines[i], {}}});
            value.graphBox->setAccessibleName(
                GpuTab::tr("%1 graph of %2").arg(lines[i], QString::fromStdString(gpu.name)));
            value.graphBox->hide();
            // Two values stand side by side, each label above its graph, with row 0 taken by the
            // title. Indexes 0 and 1 give row 1 with graphs in row 2; indexes 2 and 3 give row 3
            // with graphs in row 4.
            const int row = 1 + static_cast<int>(i / 2) * 2;
            const int column = static_cast<int>(i % 2);
            grid->addWidget(value.label, row, column);
            grid->addWidget(value.graphBox, row + 1, column);
        }
    }

    void show(const monitor::GpuReading& gpu, const common::Timestamp& ts) {
        using monitor::Unit;
        const QString dash = QStringLiteral("\u2014");
        const auto text = [&](const QString& line, const std::optional<double>& value, Unit unit) {
            return line.arg(value ? shown(unit, *value) : dash);
        };
        // A missing busy share shows the reader's reason when there is one and a dash when there
        // is none. The graph's top is fixed at 100.
        values[0].add(gpu.busyPercent,
                      gpu.busyPercent || gpu.busyUnavailable.empty()
                          ? text(GpuTab::tr("Busy: %1"), gpu.busyPercent, Unit::Percent)
                          : GpuTab::tr("Busy: %1").arg(QString::fromStdString(gpu.busyUnavailable)),
                      100, ts);
        const std::optional<double> used =
            gpu.memoryUsed ? std::optional<double>(static_cast<double>(*gpu.memoryUsed))
                           : std::nullopt;
        // A total of 0 stands for an unknown one: the line then leaves out the "of" part, and the
        // graph, given 0 as its top, scales with its own values.
        const double total = gpu.memoryTotal ? static_cast<double>(*gpu.memoryTotal) : 0;
        values[1].add(used,
                      used && total > 0
                          ? GpuTab::tr("Memory: %1 of %2")
                                .arg(shown(Unit::Bytes, *used), shown(Unit::Bytes, total))
                          : text(GpuTab::tr("Memory: %1"), used, Unit::Bytes),
                      total, ts);
        values[2].add(gpu.celsius, text(GpuTab::tr("Temperature: %1"), gpu.celsius, Unit::Celsius),
                      100, ts);
        // Power has no fixed upper limit here, so 0 is passed and the graph grows with the
        // readings.
        values[3].add(gpu.watts, text(GpuTab::tr("Power: %1"), gpu.watts, Unit::Watts), 0, ts);
    }
};

// The processes' table and what it is made of: the latest scan, and the GPUs of the latest
// sample that name their PCI addresses. GUI thread.
struct ProcessList {
    // GpuView and the posted scan results share this object through a shared_ptr. Both change it
    // on the GUI thread, so it needs no lock.
    ReadingTable* table;
    monitor::GpuList gpus;
    std::vector<monitor::ProcessGpuMemory> processes;

    void show() { showGpuProcesses(table, processes, gpus); }
};

struct GpuView {
    QVBoxLayout* panels;
    QLabel* none;
    std::shared_ptr<ProcessList> processes;
    std::map<std::string, std::shared_ptr<GpuPanel>> byId;
    std::uint64_t shownGeneration = 0;

    int operator()(const TelemetryFrame& telemetry) {
        // A frame without device readings returns before its generation is recorded, so it does
        // not count as shown. Generation 0 equals the starting value and is skipped.
        if (telemetry.generation == shownGeneration || !telemetry.targets.devices) {
            return 0;
        }
        shownGeneration = telemetry.generation;
        const monitor::GpuList& gpus = telemetry.targets.devices->gpus;
        const auto addressesOf = [](const monitor::GpuList& list) {
            std::vector<std::string> addresses;
            for (const monitor::GpuReading& gpu : list) {
                addresses.push_back(gpu.pciAddress);
            }
            return addresses;
        };
        // A scan that came before the first sample named its GPUs by address only.
        const bool renamed = addressesOf(gpus) != addressesOf(processes->gpus);
        // The order matters: the comparison above needs the old list, and show() below needs the
        // new one. The table is filled again only when the addresses or their order changed;
        // otherwise the next scan brings it up to date.
        processes->gpus = gpus;
        if (renamed) {
            processes->show();
        }
        // Panels are kept once made, so this label stays hidden after the first GPU was seen, even
        // if a later sample lists none.
        none->setVisible(gpus.empty() && byId.empty());
        for (const monitor::GpuReading& gpu : gpus) {
            // Indexing the map creates an empty entry for a new id, which the next test fills. A
            // GPU missing from a later sample keeps its panel with the last readings.
            auto& panel = byId[gpu.id];
            if (!panel) {
                panel = std::make_shared<GpuPanel>(gpu);
                // Adding the box to the layout gives it to the page's widget tree, which deletes
                // it; the panel object holds plain pointers only.
                panels->addWidget(panel->box);
            }
            panel->show(gpu, telemetry.targets.TS);
        }
        return 0;
    }
};

SessionCollector processCollector(WindowContext& ctx, std::shared_ptr<ProcessList> list,
                                  QWidget* page) {
    return {common::freshEvery(
                kProcessPeriod,
                [&ctx, list] {
                    // The scanner belongs to the inner closure, so repeated calls of that closure
                    // use the same one. The closure is mutable because scanning through a captured
                    // object needs it to be modifiable.
                    return [&ctx, list,
                            scanner = monitor::GpuMemoryScanner(ctx.roots.proc)]() mutable {
                        auto processes = scanner.scan();
                        // The scan result travels with the closure, and the captured list keeps
                        // the shared object alive until it runs. The list is written only there,
                        // never on the scanning thread.
                        ctx.ui.dispatcher->post([list, processes = std::move(processes)] {
                            list->processes = processes;
                            list->show();
                        });
                    };
                },
                "gpu processes"),
            {},
            page};
}

// Shows the tab's title when the window first shows and a GPU is there: by then the roots are
// the ones the session will read. A look at sysfs and procfs only, so it costs the GUI thread
// no more than listing a folder.
class Presence final : public QObject {
public:
    // The page becomes the parent and so deletes this object, which is why gpuTab keeps no pointer
    // to it.
    Presence(WindowContext& ctx, QWidget* page) : QObject(page), m_ctx(ctx), m_page(page) {
        ctx.ui.window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_ctx.ui.window && event->type() == QEvent::Show) {
            // Removing the filter first makes this a single check: showing the window again later
            // does not change the tab's visibility.
            m_ctx.ui.window->removeEventFilter(this);
            QTabWidget* tabs = m_ctx.ui.tabs;
            const int index = tabs->indexOf(m_page);
            const bool present = monitor::gpusPresent(m_ctx.roots);
            // A tab kept open from a machine with a GPU gives way to the first.
            if (!present && tabs->currentIndex() == index) {
                // The move to the first tab comes before the hiding below, so the choice of the
                // next tab is not left to the tab bar.
                tabs->setCurrentIndex(0);
            }
            // indexOf gives -1 when the page is not itself a page of the tab bar, and then no tab
            // is changed.
            if (index >= 0) {
                tabs->setTabVisible(index, present);
            }
        }
        // False lets the window handle the event as usual; this filter only observes it.
        return false;
    }

private:
    WindowContext& m_ctx;
    QWidget* m_page;
};

}  // namespace

void showGpuProcesses(ReadingTable* table, const std::vector<monitor::ProcessGpuMemory>& processes,
                      const monitor::GpuList& gpus) {
    std::vector<QStringList> rows;
    rows.reserve(processes.size());
    for (const auto& process : processes) {
        // GPUs without an address are left out, or a process whose pdev is empty would be matched
        // to the first of them.
        const auto gpu = std::find_if(gpus.begin(), gpus.end(), [&](const auto& g) {
            return !g.pciAddress.empty() && g.pciAddress == process.pdev;
        });
        // Without a match, as before the first sample, the GPU column shows the raw address from
        // the scan; GpuView fills the table again once the ids are known.
        rows.push_back({QString::number(process.pid), QString::fromStdString(process.command),
                        QString::fromStdString(gpu != gpus.end() ? gpu->id : process.pdev),
                        shown(monitor::Unit::Bytes, static_cast<double>(process.bytes))});
    }
    table->setRows(rows);
}

Tab gpuTab(WindowContext& ctx) {
    auto* none = named(new QLabel(GpuTab::tr("No GPU readings yet: they come with monitoring.")),
                       "gpuNoneLabel");
    auto* panelBox = named(new QWidget, "gpuPanels");
    auto* panels = new QVBoxLayout(panelBox);
    panels->setContentsMargins(0, 0, 0, 0);
    panelBox->setAccessibleName(GpuTab::tr("GPUs"));
    auto* processes = named(new ReadingTable({GpuTab::tr("PID"), GpuTab::tr("Process"),
                                              GpuTab::tr("GPU"), GpuTab::tr("GPU memory")},
                                             3),
                            "gpuProcessTable");
    processes->setAccessibleName(GpuTab::tr("Processes' GPU memory"));
    auto* page = verticalScroll(
        "gpuTab", 720, 520,
        stack({new QLabel(GpuTab::tr("GPUs")), none, panelBox, separator(),
               new QLabel(GpuTab::tr("Processes' GPU memory (where the driver reports it)")),
               processes}));
    page->setAccessibleName(GpuTab::tr("GPU"));
    auto list = std::make_shared<ProcessList>(ProcessList{processes, {}, {}});
    // No series is named, because the view reads only the frame's targets and each GpuValue keeps
    // its own history.
    ctx.ui.dashboard->addView(page, {}, GpuView{panels, none, list, {}, 0});
    addCollector(ctx, processCollector(ctx, list, page));
    new Presence(ctx, page);
    return {page, GpuTab::tr("GPU"), false};
}

}  // namespace telvix::ui
