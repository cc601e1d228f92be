/*
 * Shows disk throughput and file-system usage on one page, fed along two separate paths. Disk
 * figures come from the dashboard's telemetry frames through a view that redraws only for a new
 * sample or a resized graph. File systems are probed by a collector loop off the GUI thread, which
 * posts each result to the dispatcher, so the table is touched on the GUI thread alone. Both
 * tables are rebuilt from whole lists of rows, and the use bars are then matched to the rows by
 * index.
 */
#include "ui/tabs/disk_tab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "common/number_format.h"
#include "common/ticker.h"
#include "common/units.h"
#include "graph/sparkline.h"
#include "monitor/disks.h"
#include "monitor/file_systems.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct DiskTexts {
    Q_DECLARE_TR_FUNCTIONS(DiskTab)
};

constexpr auto kFileSystemPeriod = std::chrono::seconds(5);

QString rate(double bytesPerSecond) {
    return QString::fromStdString(common::readableBytes(bytesPerSecond, common::Per::second));
}

QString bytes(std::uint64_t count) {
    return QString::fromStdString(common::readableBytes(static_cast<double>(count)));
}

QString diskText(double readBps, double writeBps) {
    return DiskTexts::tr("Disk: %1 read | %2 write").arg(rate(readBps), rate(writeBps));
}

// Shows each sample as it arrives. The label is not eased from frame to frame like the
// network's: a label whose text changes 30 times a second lays its page out again each time,
// which costs the program more than all its reading.
struct DiskView {
    QLabel* label;
    GraphSlot* graphBox;
    ReadingTable* table;
    std::uint64_t drawnGeneration = 0;
    graph::Drawing drawing;
    GraphValues values;

    int operator()(const TelemetryFrame& telemetry) {
        // The read series' generation stands for both series: the write line is redrawn along with
        // it and is not checked by itself.
        const std::uint64_t generation = telemetry.generationOf(monitor::Series::DiskReadBps);
        // The size test lets a resized graph be drawn again from the same sample; without it the
        // old drawing would stay until the next one.
        if (generation == drawnGeneration && graphBox->drawnAtItsSize()) {
            return 0;
        }
        drawnGeneration = generation;
        const auto& sample = telemetry.targets;
        // A sample without device readings leaves the disk table as it was, while the label and
        // the graph still update.
        if (sample.devices) {
            showDisks(table, sample.devices->disks);
        }
        // A metric missing from the sample counts as 0 here, so the label reads as a zero rate and
        // not as a gap.
        const QString next = diskText(sample.valueOr0(monitor::Metric::DiskRead),
                                      sample.valueOr0(monitor::Metric::DiskWrite));
        if (next != label->text()) {
            label->setText(next);
        }
        // Both lines on one scale, so equal rates are drawn at equal heights.
        const auto& reads = telemetry.of(monitor::Series::DiskReadBps);
        const auto& writes = telemetry.of(monitor::Series::DiskWriteBps);
        // One maximum is taken over both series: reads peaking at 40 and writes at 10 give 40 as
        // the top for both. Starting at 0 also covers empty series.
        double top = 0;
        for (const auto* series : {&reads, &writes}) {
            for (const double value : *series) {
                top = std::max(top, value);
            }
        }
        // When nothing was drawn, the graph box keeps the drawing and the values it already has,
        // so the two stay in step.
        if (graph::DrawDualSparklineInto(drawing, reads, writes, graphBox->drawingWidth(),
                                         graphBox->drawingHeight(), top, top)) {
            // Both scales are 1 when no value is above 0, as each series would be on its own.
            const double shared = top > 0 ? top : 1;
            // Both spans get the shorter length, so neither reads past its end: 120 reads and 119
            // writes give 119 of each, counted from the front.
            const std::size_t n = std::min(reads.size(), writes.size());
            values.assign({reads.data(), n}, {writes.data(), n}, {shared, shared}, sample.TS);
            graphBox->setDrawing(drawing, values);
        }
        return 0;
    }
};

// The file systems when the tab is shown and every 5 s while it stays shown. A hung mount
// costs this thread at most the probe's deadline, and hiding the tab cuts even that short.
SessionCollector fileSystemCollector(WindowContext& ctx, ReadingTable* table, QWidget* page) {
    return {{kFileSystemPeriod,
             [&ctx, table](std::stop_token stop, std::chrono::nanoseconds period) {
                 common::Ticker ticker(period);
                 monitor::FsUsageProbe probe;
                 // The body runs before the first wait, so the table fills as soon as the
                 // collector starts and not one period later.
                 do {
                     const auto mounts = monitor::readRealFileSystems(ctx.roots.proc);
                     // A mount list that cannot be read is probed as an empty list, so the round
                     // still ends in a posted result.
                     auto systems =
                         probe.probe(mounts.value_or(std::vector<monitor::MountEntry>{}), stop);
                     // The probe gets the same stop token and may have been cut short, so its
                     // result is dropped here and not posted as if it were complete.
                     if (stop.stop_requested()) {
                         return;
                     }
                     // The list is moved into the posted closure, so this thread shares no data
                     // with the GUI thread. The table is held as a plain pointer and must still
                     // exist when the closure runs.
                     ctx.ui.dispatcher->post([table, systems = std::move(systems)] {
                         showFileSystems(table, systems);
                     });
                 } while (ticker.wait(stop));
             }},
            {},
            page};
}

}  // namespace

void showDisks(ReadingTable* table, const std::vector<monitor::DiskActivity>& disks) {
    std::vector<QStringList> rows;
    rows.reserve(disks.size());
    for (const auto& disk : disks) {
        // The five cells follow the order of the headers given to the table in diskTab; a change
        // to one needs the same change to the other.
        rows.push_back(
            {QString::fromStdString(disk.name),
             disk.model.empty() ? QStringLiteral("\u2014") : QString::fromStdString(disk.model),
             rate(disk.readBps), rate(disk.writeBps),
             QString::fromStdString(common::formatFixed(disk.busyPercent, 0) + "%")});
    }
    table->setRows(rows);
}

void showFileSystems(ReadingTable* table, const std::vector<monitor::FileSystem>& systems) {
    std::vector<QStringList> rows;
    rows.reserve(systems.size());
    for (const auto& fs : systems) {
        QStringList row{QString::fromStdString(fs.mount.source),
                        QString::fromStdString(fs.mount.mountPoint),
                        QString::fromStdString(fs.mount.type)};
        // A row that is ok gets six texts for the table's seven columns, and the last column is
        // left to the bar. Any other row gets four: the three names and, under Size, the reason.
        if (fs.state == monitor::FileSystem::State::ok) {
            row << bytes(fs.usage.size) << bytes(fs.usage.used) << bytes(fs.usage.available);
        } else {
            row << (fs.state == monitor::FileSystem::State::notResponding
                        ? DiskTexts::tr("not responding")
                        : QString::fromStdString(fs.error));
        }
        rows.push_back(std::move(row));
    }
    // The rows must be set before the bars, because the loop below places each bar by its row
    // index.
    table->setRows(rows);
    const int useColumn = table->columnCount() - 1;
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const auto& fs = systems[static_cast<std::size_t>(i)];
        // The cast gives null for a cell without a bar. A bar that is already there is used again,
        // so a refresh does not create new widgets for unchanged rows.
        auto* bar = qobject_cast<FractionBar*>(table->cellWidget(i, useColumn));
        // This row may have held a healthy file system last time, so a bar left from then is taken
        // out; otherwise it would show another mount's share.
        if (fs.state != monitor::FileSystem::State::ok) {
            table->removeCellWidget(i, useColumn);
            continue;
        }
        if (!bar) {
            bar = new FractionBar;
            table->setCellWidget(i, useColumn, bar);
        }
        // Rows move when mounts come and go, so the bar is named after its row each time.
        const QString name = QString::fromStdString(fs.mount.mountPoint);
        if (bar->accessibleName() != name) {
            bar->setAccessibleName(name);
        }
        // As df counts it: the share of what users may fill that is filled.
        const double usable = static_cast<double>(fs.usage.used + fs.usage.available);
        // With size 100, used 30 and available 60 the bar shows 30 / 90, a third, and not 30 %,
        // since the 10 left over are not open to users. A file system with nothing usable shows 0
        // and avoids a division by zero.
        bar->setFraction(usable > 0 ? static_cast<double>(fs.usage.used) / usable : 0);
    }
}

Tab diskTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    // The label starts with zero rates in the same wording the view uses, so it has its usual form
    // before the first sample.
    auto* label = named(new QLabel(diskText(0, 0)), "diskLabel");
    auto* graphBox = named(new GraphSlot, "diskGraphBox");
    graphBox->setAxes(
        {monitor::Unit::BytesPerSecond, {DiskTexts::tr("read"), DiskTexts::tr("write")}, false});
    auto* disks = named(
        new ReadingTable({DiskTexts::tr("Disk"), DiskTexts::tr("Model"), DiskTexts::tr("Read"),
                          DiskTexts::tr("Write"), DiskTexts::tr("Busy")},
                         2),
        "diskTable");
    auto* systems =
        named(new ReadingTable({DiskTexts::tr("Device"), DiskTexts::tr("Mounted on"),
                                DiskTexts::tr("Type"), DiskTexts::tr("Size"), DiskTexts::tr("Used"),
                                DiskTexts::tr("Available"), DiskTexts::tr("Use")},
                               3),
              "fsTable");
    label->setAccessibleDescription(DiskTexts::tr("Disk throughput"));
    graphBox->setAccessibleName(DiskTexts::tr("Disk history graph, read in red, write in cyan"));
    disks->setAccessibleName(DiskTexts::tr("Disks"));
    systems->setAccessibleName(DiskTexts::tr("File systems"));

    auto* page = verticalScroll(
        "diskTab", 720, 520,
        stack({new QLabel(DiskTexts::tr("Disks")), label,
               new QLabel(DiskTexts::tr("Disk History (read=red, write=cyan)")), graphBox, disks,
               separator(), new QLabel(DiskTexts::tr("File Systems")), systems},
              graphBox));
    page->setAccessibleName(DiskTexts::tr("Disks"));
    ui.dashboard->addView(page, {monitor::Series::DiskReadBps, monitor::Series::DiskWriteBps},
                          DiskView{label, graphBox, disks, 0, {}, {}});
    // Passing the page ties the collector to it, so the file systems are probed only while this
    // tab is shown.
    addCollector(ctx, fileSystemCollector(ctx, systems, page));
    return {page, DiskTexts::tr("Disks")};
}

}  // namespace telvix::ui
