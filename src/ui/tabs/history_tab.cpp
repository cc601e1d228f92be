/*
 * Builds the page that shows stored history and the settings controls that govern its recording.
 * Most work follows one path: a handler reads the widgets, hands a closure to ctx.history.query,
 * and that closure reads what it needs and posts the result through ctx.ui.dispatcher, where the
 * widgets are touched again. The reader a query gets may be null, which is treated like an empty
 * history. The handlers of the page share one HistoryWidgets by reference, so it and the window
 * context have to outlive the closures still under way. The settings part and the page are tied
 * together by ctx.history and by the signals of ctx.shared, not by direct calls.
 */
#include "ui/tabs/history_tab.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <span>
#include <unordered_set>

#include "common/number_format.h"
#include "common/units.h"
#include "history/history_file.h"
#include "history/sample_csv.h"
#include "history/top_minute.h"
#include "monitor/registry.h"
#include "ui/export/export_flow.h"
#include "ui/export/export_formats.h"
#include "ui/export/stored_snapshot_model.h"
#include "ui/gui_dispatcher.h"
#include "ui/metric_texts.h"
#include "ui/tabs/minute_refresh.h"
#include "ui/widgets/history_graph.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// Gives the free functions here a tr() whose translations are looked up under the context
// HistoryTab; another context string would lose the translated texts.
struct HistoryTexts {
    Q_DECLARE_TR_FUNCTIONS(HistoryTab)
};

using namespace std::chrono;
using history::Value;

constexpr int kGraphPoints = 900;  // about the plot width: one bucket per pixel

// Brighter than the live graphs' red: a translucent band of that shade vanishes on the dark theme.
const QColor kRed(230, 60, 60);
const QColor kCyan(0, 255, 198);
const QColor kFound(255, 210, 90);  // a found process, as the pinned minute's line

// The widgets the History tab's handlers use; owned by the page, like them.
struct HistoryWidgets final : QObject {
    // Compared with the current tab widget to tell whether this page is in view.
    QScrollArea* page = nullptr;
    QLabel* status = nullptr;
    // Its index is what historySpan() takes, so the order of its items must follow that table.
    QComboBox* range = nullptr;
    std::vector<HistoryGraph*> graphs;  // in the order of monitor::kGraphs
    QLabel* topTitle = nullptr;         // over the pinned minute's top processes
    QTreeWidget* topTable = nullptr;
    QLineEdit* findProcess = nullptr;  // drawn on the CPU and memory graphs when set
    // Its model must be a StoredSnapshotModel, because snapshotModel() casts without a check.
    QTreeView* snapList = nullptr;
};

// The graphs count time in seconds since the epoch as a double; bucketAround() turns such a value
// back into a time point.
double epochSeconds(system_clock::time_point t) {
    return duration<double>(t.time_since_epoch()).count();
}

// Picks one value out of the stored points. A point without that value is left out rather than
// drawn as zero, and each sample sits in the middle of its bucket: a 60 s bucket starting at 1200
// gives a sample at 1230.
std::vector<graph::BandSample> seriesOf(const std::vector<history::SeriesPoint>& points, Value v,
                                        seconds bucket) {
    std::vector<graph::BandSample> out;
    out.reserve(points.size());
    const double middle = static_cast<double>(bucket.count()) / 2;
    for (const history::SeriesPoint& p : points) {
        if (const auto& s = p[v]) {
            out.push_back({epochSeconds(p.start) + middle, s->min, s->avg, s->max});
        }
    }
    return out;
}

// Divides the span over the graph's points and rounds up to whole minutes, with one minute as the
// least. An hour gives 4 s, so 1 minute; 24 hours give 96 s, so 2 minutes; 7 days give 672 s, so
// 12 minutes; 30 days give exactly 48 minutes.
seconds bucketOf(seconds span) {
    return std::max<seconds>(minutes(1), ceil<minutes>(span / kGraphPoints));
}

// The graphs a process's use explains, with the measure that does.
std::optional<history::TopBy> measureOf(const HistoryGraph& graph) {
    // The choice hangs on the object name that historyTab() takes from the graph's definition, so
    // the name must be set before this is called, and renaming it there means changing it here.
    const QString name = graph.objectName();
    if (name == QStringLiteral("historyCpuGraph")) {
        return history::TopBy::Cpu;
    }
    if (name == QStringLiteral("historyMemGraph")) {
        return history::TopBy::Memory;
    }
    if (name == QStringLiteral("historyDiskGraph")) {
        return history::TopBy::Io;
    }
    // A graph without a measure gets no top process in its readout and no line for a found
    // process.
    return std::nullopt;
}

// The found process's share of the machine's CPU and memory in each bucket where it was among
// the top processes.
struct FoundProcess {
    QString name;
    // Both lists hold flat samples, with minimum, average and maximum equal, so they draw as a
    // line without a band.
    std::vector<graph::BandSample> cpu;
    std::vector<graph::BandSample> memory;
};

// Looks for the text anywhere in the name or the command line, ignoring case. An empty text would
// match any process with a name, so refreshGraphs() does not search for one.
bool matches(const history::TopProcess& p, const std::string& text) {
    const auto contains = [&text](const std::string& in) {
        return std::search(in.begin(), in.end(), text.begin(), text.end(), [](char a, char b) {
                   // The cast matters: tolower() is undefined for negative values, which a plain
                   // char can hold for bytes above 127. Comparing goes byte by byte, so letters of
                   // several bytes are not folded as letters.
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               }) != in.end();
    };
    return contains(p.name) || contains(p.commandLine);
}

// Works in two passes: the first gathers the matching processes by bucket, the second turns each
// bucket's sums into shares of the whole machine. Buckets without a match get no sample, so the
// line has holes there instead of zeros.
FoundProcess findProcess(std::span<const history::TopMinute> minutes, const QString& text,
                         system_clock::time_point from, seconds bucket) {
    FoundProcess found{.name = text, .cpu = {}, .memory = {}};
    const std::string wanted = text.toStdString();
    // sysconf() returns -1 when it cannot tell; the lower limit of 1 keeps the division below away
    // from zero and negative counts.
    const double cores = static_cast<double>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    const double memory = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                          static_cast<double>(::sysconf(_SC_PAGESIZE));
    const double length = static_cast<double>(bucket.count());
    // An ordered map, so the samples come out in order of time whatever order the minutes arrive
    // in.
    std::map<std::int64_t, std::pair<double, std::uint64_t>> byBucket;  // CPU s, peak bytes
    for (const history::TopMinute& minute : minutes) {
        // Dividing two durations gives a whole number, cut off: with 120 s buckets, a minute that
        // starts 300 s after from falls into bucket 2.
        const auto index = (minute.start.time - from) / bucket;
        for (const history::TopProcess& p : minute.processes) {
            if (matches(p, wanted)) {
                auto& [cpu, peak] = byBucket[index];
                // CPU seconds add up over all matching processes and minutes of the bucket, while
                // memory keeps the highest single peak. Two matching processes of 1 GB each
                // therefore count as 1 GB, not 2.
                cpu += p.cpuSeconds;
                peak = std::max(peak, p.peakResidentBytes);
            }
        }
    }
    for (const auto& [index, use] : byBucket) {
        // Bucket 2 of 120 s starts 240 s after from, so its sample stands at 300 s, in the middle
        // like those of seriesOf().
        const double t = epochSeconds(from + bucket * index) + length / 2;
        // 48 CPU seconds in a 120 s bucket on 4 cores give 48 / 120 / 4 * 100 = 10 %. cpuShare()
        // leaves out the cores, so its figures can be higher for the same process.
        const double cpu = use.first / length / cores * 100;
        found.cpu.push_back({t, cpu, cpu, cpu});
        // Without a known memory size there is nothing to take a share of, so the memory line
        // stays empty and the CPU line is still drawn.
        if (memory > 0) {
            const double share = static_cast<double>(use.second) / memory * 100;
            found.memory.push_back({t, share, share, share});
        }
    }
    return found;
}

// Reads the range and the search text here, queries with copies of them, and fills the graphs in
// the posted closure. A null reader or a failed read still reaches the graphs, as empty series, so
// that they do not keep data of another range.
void refreshGraphs(WindowContext& ctx, const HistoryWidgets& tab) {
    const seconds span = historySpan(tab.range->currentIndex());
    const auto bucket = bucketOf(span);
    // Rounded up so that the running minute lies inside the range. As the spans are whole hours,
    // from falls on a full minute too, which the rounding in bucketAround() counts on.
    const auto to = ceil<minutes>(system_clock::now());
    const auto from = to - span;
    const common::Timestamp here = common::Timestamp::now();
    const QString wanted = tab.findProcess->text().trimmed();
    ctx.history.query([&ctx, &tab, from, to, bucket, here, wanted](history::Reader* reader) {
        std::vector<history::SeriesPoint> points;
        std::vector<double> alertMinutes;
        std::optional<FoundProcess> found;
        if (reader) {
            // A failed read falls back to the still empty vector.
            points = reader->series(from, to, bucket).value_or(points);
            if (!wanted.isEmpty()) {
                const auto stored =
                    reader->topMinutes(from, to).value_or(std::vector<history::TopMinute>{});
                found = findProcess(stored, wanted, from, bucket);
            }
            // A file a release without alerts wrote read-only has none to show.
            for (const history::AlertRow& alert :
                 reader->alerts(from, to).value_or(std::vector<history::AlertRow>{})) {
                // Marks stand at the start of the minute: an alert at 12:03:45 is marked at
                // 12:03:00.
                alertMinutes.push_back(epochSeconds(floor<minutes>(alert.TS.time)));
            }
        }
        ctx.ui.dispatcher->post([&ctx, &tab, points = std::move(points),
                                 alertMinutes = std::move(alertMinutes), found = std::move(found),
                                 from, to, bucket, here] {
            // Two and a half buckets, 150 s for buckets of one minute. Samples around a single
            // missing bucket are two buckets apart and stay below this; with two missing buckets
            // they are three apart and exceed it.
            const double gap = 2.5 * static_cast<double>(bucket.count());
            bool changed = false;
            for (std::size_t g = 0; g < monitor::kGraphs.size(); ++g) {
                std::vector<HistoryGraph::Series> series;
                for (const auto& line : monitor::kGraphs[g].lines) {
                    // A place for a line in the graph's definition can be empty.
                    if (line) {
                        series.push_back({metricLabel(line->metric), line->red ? kRed : kCyan,
                                          seriesOf(points, line->metric, bucket)});
                    }
                }
                // The same index serves the definition and the widget, which is why historyTab()
                // adds the graphs in the order of monitor::kGraphs.
                HistoryGraph* graph = tab.graphs[g];
                const auto by = measureOf(*graph);
                if (found && by == history::TopBy::Cpu) {
                    series.push_back({found->name, kFound, found->cpu});
                } else if (found && by == history::TopBy::Memory) {
                    series.push_back({found->name, kFound, found->memory});
                }
                // setData() has to stand on the left of the "or": with changed first, the graphs
                // after the first changed one would be skipped and keep their old data.
                changed = graph->setData(epochSeconds(from), epochSeconds(to), here.offset,
                                         std::move(series), gap) ||
                          changed;
                graph->setAlertMarks(alertMinutes);
            }
            if (!changed) {
                return;
            }
            // The graphs stand one above the other: one width for all their labels.
            for (HistoryGraph* graph : tab.graphs) {
                // The common width from the last time is taken back first. Otherwise the measuring
                // below would see that width again, and it could grow but not shrink.
                graph->setLeastLabelWidth(0);
            }
            int left = 0;
            for (HistoryGraph* graph : tab.graphs) {
                left = std::max(left, graph->plotArea().left());
            }
            for (HistoryGraph* graph : tab.graphs) {
                // The widest label decides, so that the same moment lies at the same place in all
                // graphs.
                graph->setLeastLabelWidth(left);
            }
        });
    });
}

// The stretch of time the graph's sample at t stands for: its bucket, t in the middle.
std::pair<system_clock::time_point, system_clock::time_point> bucketAround(
    const HistoryWidgets& tab, double t) {
    // The bucket comes from the range chosen now, so t must be a sample of that range.
    // historyTab() drops the pinned minute on a change of range for this reason.
    const seconds bucket = bucketOf(historySpan(tab.range->currentIndex()));
    const auto middle =
        time_point_cast<system_clock::duration>(system_clock::time_point() + duration<double>(t));
    // t has been through a double and may land a hair before the full minute, which floor() would
    // turn into the minute before. The added second prevents that: a sample at 12:03:00 with a
    // bucket of 2 minutes gives 12:02:01, then 12:02, and the stretch ends at 12:04.
    const auto from = floor<minutes>(middle - bucket / 2 + seconds(1));
    return {from, from + bucket};
}

// A share of one core, not of the machine: 90 CPU seconds over 60 s read as 150 %.
QString cpuShare(const history::TopProcess& p, seconds over) {
    return QString::number(p.cpuSeconds / static_cast<double>(over.count()) * 100, 'f', 0) +
           QStringLiteral(" %");
}

QString bytesText(std::uint64_t bytes) {
    return QString::fromStdString(common::readableBytes(static_cast<double>(bytes)));
}

// The figure that goes with a ranking, so the readout shows the same measure the process was
// chosen by.
QString amountOf(const history::TopProcess& p, history::TopBy by, seconds over) {
    switch (by) {
        case history::TopBy::Cpu:
            return cpuShare(p, over);
        case history::TopBy::Memory:
            return bytesText(p.peakResidentBytes);
        case history::TopBy::Io:
            return bytesText(p.ioBytes);
    }
    // Reached just for a value that the switch does not name.
    return {};
}

// Adds the top process of the hovered stretch to the graph's readout, from the query thread.
void noteTopProcess(WindowContext& ctx, const HistoryWidgets& tab, HistoryGraph* graph,
                    history::TopBy by, double t) {
    // Worked out before the query, because it reads the range box, which belongs to the thread of
    // the widgets.
    const auto [from, to] = bucketAround(tab, t);
    ctx.history.query([&ctx, graph, by, t, from, to](history::Reader* reader) {
        std::vector<history::TopMinute> stored;
        if (reader) {
            stored = reader->topMinutes(from, to).value_or(stored);
        }
        // A bucket can hold several minutes, so a process's minutes are added up before ranking;
        // the top of one minute need not be the top of the stretch.
        const auto top = history::rankedBy(history::summedByProcess(stored), by, 1);
        QString note;
        if (!top.empty()) {
            note = HistoryTexts::tr("top: %1 %2")
                       .arg(QString::fromStdString(top[0].name),
                            amountOf(top[0], by, duration_cast<seconds>(to - from)));
        }
        // t goes back with the note to say which sample it is for, since the pointer may have
        // moved on during the query. When nothing was recorded the note is empty.
        ctx.ui.dispatcher->post([graph, t, note] { graph->setNote(t, note); });
    });
}

// Shows the pinned stretch on all graphs and lists its top processes, or with no t takes both
// away. The title and the hidden or shown state change at once; the rows follow when the query
// answers.
void showPinned(WindowContext& ctx, const HistoryWidgets& tab, std::optional<double> t) {
    for (HistoryGraph* graph : tab.graphs) {
        graph->setPinned(t);
    }
    tab.topTitle->setVisible(t.has_value());
    tab.topTable->setVisible(t.has_value());
    tab.topTable->clear();
    if (!t) {
        return;
    }
    const auto [from, to] = bucketAround(tab, *t);
    const QString when =
        QString::fromStdString(common::Timestamp::local(from).displayForm().substr(0, 16));
    tab.topTitle->setText(HistoryTexts::tr("Top processes at %1").arg(when));
    ctx.history.query([&ctx, &tab, from, to, when](history::Reader* reader) {
        std::vector<history::TopMinute> stored;
        if (reader) {
            stored = reader->topMinutes(from, to).value_or(stored);
        }
        auto used = history::summedByProcess(stored);
        ctx.ui.dispatcher->post(
            [&ctx, &tab, used = std::move(used), over = duration_cast<seconds>(to - from), when] {
                QTreeWidget* table = tab.topTable;
                // The pin may have been let go while the query ran, and then the answer is
                // dropped. isHidden() tells of the table's own state, so a table whose tab is
                // merely out of view is still filled.
                if (table->isHidden()) {
                    return;
                }
                if (used.empty()) {
                    tab.topTitle->setText(
                        HistoryTexts::tr("No processes were recorded at %1.").arg(when));
                    return;
                }
                // One process can appear under each of the three measures, which the first column
                // tells apart.
                const std::pair<history::TopBy, QString> measures[] = {
                    {history::TopBy::Cpu, HistoryTexts::tr("CPU")},
                    {history::TopBy::Memory, HistoryTexts::tr("Memory")},
                    {history::TopBy::Io, HistoryTexts::tr("Disk I/O")}};
                for (const auto& [by, label] : measures) {
                    for (const history::TopProcess& p :
                         history::rankedBy(used, by, history::TopMinute::kTopCount)) {
                        auto* item = new QTreeWidgetItem(table);
                        item->setText(0, label);
                        item->setText(1, QString::number(p.key.pid));
                        item->setText(2, QString::fromStdString(p.name));
                        item->setText(3, QString::fromStdString(p.user));
                        item->setText(4, cpuShare(p, over));
                        item->setText(5, bytesText(p.peakResidentBytes));
                        item->setText(6, bytesText(p.ioBytes));
                        item->setText(7, QString::fromStdString(p.commandLine));
                        for (int column = 1; column <= 6; ++column) {
                            // The name and the user are text and keep the default alignment; the
                            // PID and the amounts line up on the right.
                            if (column != 2 && column != 3) {
                                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
                            }
                        }
                    }
                }
            });
    });
}

// The cast rests on historyTab() giving the list this model; a proxy model put in between would
// break it.
StoredSnapshotModel* snapshotModel(const HistoryWidgets& tab) {
    return static_cast<StoredSnapshotModel*>(tab.snapList->model());
}

// Reads the days and their counts; the snapshots of a day are fetched in pages through
// askForPage(). A failed read sets an empty list of days.
void refreshSnapshots(WindowContext& ctx, const HistoryWidgets& tab) {
    const auto run = ctx.history.run();
    ctx.history.query([&ctx, &tab, run](history::Reader* reader) {
        std::vector<history::DayCount> days;
        if (reader) {
            days = reader->snapshotDays(run).value_or(days);
        }
        ctx.ui.dispatcher->post([&ctx, &tab, days = std::move(days)]() mutable {
            // The capture is moved on to the model, which is why the closure is mutable.
            snapshotModel(tab)->setDays(std::move(days));
        });
    });
}

// Reads one page of a day's list for the model, on the query thread.
bool askForPage(WindowContext& ctx, const HistoryWidgets& tab, std::uint64_t generation, int dayRow,
                const history::DayCount& day, history::DayRows rows) {
    const auto run = ctx.history.run();
    // Hands the model the query's own result. The generation and the day's row come back with the
    // page, because the list of days may have been replaced by setDays() before the page arrives.
    return ctx.history.query(
        [&ctx, &tab, generation, dayRow, day = day.day, run, rows](history::Reader* reader) {
            std::vector<history::SnapshotSummary> page;
            if (reader) {
                // A failed read still answers the request, with an empty page.
                page = reader->snapshotsOfDay(day, run, rows).value_or(page);
            }
            ctx.ui.dispatcher->post([&ctx, &tab, generation, dayRow, first = rows.first,
                                     page = std::move(page)]() mutable {
                snapshotModel(tab)->setPage(generation, dayRow, first, std::move(page));
            });
        });
}

// A chosen day takes in all of its snapshots: one range, however long the day.
void selectDaysSnapshots(QTreeView* list, const QItemSelection& selected) {
    // Selecting here raises selectionChanged again and so calls this once more. That second call
    // sees just snapshots, whose ranges have a parent and are skipped, and so the chain ends.
    QItemSelection snapshots;
    for (const QItemSelectionRange& range : selected) {
        if (range.parent().isValid()) {
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex day = list->model()->index(row, 0);
            // A day without rows is passed over, as its last row would be -1.
            if (const int count = list->model()->rowCount(day); count > 0) {
                snapshots.select(list->model()->index(0, 0, day),
                                 list->model()->index(count - 1, 0, day));
            }
        }
    }
    if (!snapshots.isEmpty()) {
        // Select adds to what is chosen; a flag that clears first would drop the day itself and
        // other picks.
        list->selectionModel()->select(snapshots, QItemSelectionModel::Select);
    }
}

// The stretches of stored days the selection names; a selected day stands for all of its
// snapshots.
std::vector<std::pair<sys_days, history::DayRows>> selectedStretches(const HistoryWidgets& tab) {
    // Turns the selection into stretches without going through single snapshots, so a long day
    // costs one entry. It reads the widgets and therefore runs before the query, not inside it.
    const StoredSnapshotModel& model = *snapshotModel(tab);
    const QItemSelectionModel& selection = *tab.snapList->selectionModel();
    std::vector<std::pair<sys_days, history::DayRows>> stretches;
    for (const QItemSelectionRange& range : selection.selection()) {
        if (!range.parent().isValid()) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const history::DayCount day = *model.dayOf(model.index(row, 0));
                // No first row or count is given, so their defaults stand for the whole day.
                stretches.push_back({day.day, {.newestId = day.newestId}});
            }
        } else if (!selection.isSelected(range.parent())) {
            // Reached when the day itself is not selected. Snapshots under a selected day are
            // skipped, since the day's own stretch already holds them. Rows 3 to 7 give first 3
            // and count 5, counted in the day as the model knows it, so its newestId goes along.
            const history::DayCount day = *model.dayOf(range.parent());
            stretches.push_back(
                {day.day,
                 {.newestId = day.newestId, .first = range.top(), .count = range.height()}});
        }
    }
    return stretches;
}

// Exports the selected snapshots in the Snapshots tab's formats and bytes. The button's
// caption also titles its dialogs.
void exportSelection(WindowContext& ctx, const HistoryWidgets& tab, const ExportFormat& format) {
    const QString title = format.label();
    auto stretches = selectedStretches(tab);
    if (stretches.empty()) {
        showInformation(ctx.ui.window, title, HistoryTexts::tr("No snapshot selected."));
        return;
    }
    snapshot::SharedText profileText;
    if (format.takesProfileText) {
        // Locked just while the text is taken over, not during the query or the export.
        std::lock_guard lock(ctx.profile.profileMu);
        profileText = ctx.profile.profileText;
    }
    const auto run = ctx.history.run();
    // The closures keep a reference to the format, so it must live on after this call, as the
    // entries of kExportFormats do.
    ctx.history.query([&ctx, stretches = std::move(stretches), run, &format, title,
                       profileText](history::Reader* reader) mutable {
        std::vector<snapshot::Snapshot> data;
        if (reader) {
            std::vector<std::int64_t> ids;
            // Stretches may overlap; a snapshot met twice is loaded once, at the place where it
            // was first met.
            std::unordered_set<std::int64_t> seen;
            for (const auto& [day, rows] : stretches) {
                const auto summaries = reader->snapshotsOfDay(day, run, rows);
                for (const history::SnapshotSummary& s :
                     summaries ? *summaries : decltype(*summaries){}) {
                    if (seen.insert(s.id).second) {
                        ids.push_back(s.id);
                    }
                }
            }
            data = reader->loadSnapshots(ids).value_or(data);
        }
        ctx.ui.dispatcher->post([&ctx, data = std::move(data), &format, title,
                                 profileText]() mutable {
            // Covers a missing reader, a failed load and snapshots that are no longer stored.
            if (data.empty()) {
                showInformation(ctx.ui.window, title, HistoryTexts::tr("No snapshots to export."));
                return;
            }
            // The name carries the time of the last snapshot loaded. It has to be read before data
            // is moved into the writer below.
            const std::string stamp = data.back().TS.fileNameForm();
            exportToChosenFile(
                ctx.ui.window, title, format.fileName("telvix_snapshot_", stamp),
                format.writer(ExportOrigin::MainWindow, std::move(data), profileText));
        });
    });
}

// Collects a document in memory, so the query thread can make it and the file be written later.
class TextSink final : public snapshot::ByteSink {
public:
    // Memory takes what it is given, so whoever writes the CSV sees no failed write here; trouble
    // with the real file shows up when the text is copied out.
    bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// The CSV is made on the query thread; the save dialog opens once it is ready.
void exportRange(WindowContext& ctx, const HistoryWidgets& tab, QComboBox* resolution) {
    const seconds span = historySpan(tab.range->currentIndex());
    // Not rounded to minutes as for the graphs: the export ends at the very moment of the click.
    const auto to = system_clock::now();
    const auto from = to - span;
    // The first entry is "Per sample"; the order of the items in historyTab() must stay so.
    const auto how = resolution->currentIndex() == 0 ? history::Resolution::PerSample
                                                     : history::Resolution::PerMinute;
    const QString title = HistoryTexts::tr("Export Range CSV");
    ctx.history.query([&ctx, from, to, how, title](history::Reader* reader) {
        // Shared, so the closure that posts the result and the later file writer hold the same
        // text without copying it.
        auto csv = std::make_shared<TextSink>();
        std::optional<common::Error> failure;
        if (reader) {
            // A failure on the way drops the partial text: the error is shown and no save dialog
            // opens.
            failure = history::writeSamplesCSV(*reader, *csv, from, to, how);
        } else {
            failure =
                common::Error{HistoryTexts::tr("There is no history to export yet.").toStdString()};
        }
        ctx.ui.dispatcher->post([&ctx, csv, failure, title] {
            if (failure) {
                showError(ctx.ui.window, title, QString::fromStdString(failure->message));
                return;
            }
            // The stamp is the time when the dialog opens, not an end of the range.
            const QString name =
                QStringLiteral("telvix_history_%1.csv")
                    .arg(QString::fromStdString(common::Timestamp::now().fileNameForm()));
            exportToChosenFile(ctx.ui.window, title, name,
                               [csv](snapshot::ByteSink& out) -> std::optional<common::Error> {
                                   if (!out.write(csv->text)) {
                                       return common::Error{
                                           HistoryTexts::tr("The export file could not be written.")
                                               .toStdString()};
                                   }
                                   return std::nullopt;
                               });
        });
    });
}

void showStatus(const HistoryWidgets& tab, const history::RecorderStatus& status) {
    QString text;
    switch (status.state) {
        case history::RecorderState::Starting:
            text = HistoryTexts::tr("Opening the history…");
            break;
        case history::RecorderState::Recording:
            text = HistoryTexts::tr("Recording history.");
            break;
        // The remaining states bring their own text, as it comes from the recorder.
        default:
            text = QString::fromStdString(status.message);
    }
    tab.status->setText(text);
}

// Measures on the query thread to keep file access away from the widgets. The reader is not used,
// so this works without one too.
void showSize(WindowContext& ctx, QLabel* label) {
    const std::filesystem::path file = ctx.history.file();
    ctx.history.query([&ctx, label, file](history::Reader*) {
        const auto bytes = static_cast<double>(history::sizeOnDisk(file));
        ctx.ui.dispatcher->post([label, bytes] {
            label->setText(HistoryTexts::tr("History on disk: %1")
                               .arg(QString::fromStdString(common::readableBytes(bytes))));
        });
    });
}

}  // namespace

seconds historySpan(int index) {
    // In the order of the range box's items. Indexes outside the table are pulled in: -1, a box
    // without a choice, means the last hour, and anything above 3 means 30 days.
    constexpr std::array<seconds, 4> spans{hours(1), hours(24), days(7), days(30)};
    return spans[static_cast<std::size_t>(std::clamp(index, 0, 3))];
}

Tab historyTab(WindowContext& ctx) {
    // Without a parent until the page exists; setParent() below then ties its life to the page.
    // The handlers capture the object behind the reference, so they stay valid after this function
    // returns.
    auto* widgets = new HistoryWidgets;
    HistoryWidgets& tab = *widgets;
    tab.status = named(new QLabel(HistoryTexts::tr("History recording is off.")), "historyStatus");
    tab.range = named(new QComboBox, "historyRange");
    // Filled before its signal is connected: the first item becoming current would otherwise start
    // a refresh with the page half built.
    tab.range->addItems({HistoryTexts::tr("Last hour"), HistoryTexts::tr("Last 24 hours"),
                         HistoryTexts::tr("Last 7 days"), HistoryTexts::tr("Last 30 days")});
    tab.range->setAccessibleName(HistoryTexts::tr("History range"));
    auto* resolution = named(new QComboBox, "historyCsvResolution");
    resolution->addItems({HistoryTexts::tr("Per sample"), HistoryTexts::tr("Per minute")});
    resolution->setAccessibleName(HistoryTexts::tr("Rows of the range export"));
    QPushButton* exportRangeBtn =
        button("historyExportRangeBtn", HistoryTexts::tr("Export Range CSV\u2026"), true);

    auto* graphs = new QWidget;
    auto* graphsLayout = new QVBoxLayout(graphs);
    graphsLayout->setContentsMargins(0, 0, 0, 0);
    for (const monitor::GraphDef& def : monitor::kGraphs) {
        // Copied, so the formatter does not refer to the loop's definition.
        const monitor::Unit unit = def.unit;
        auto* graph = new HistoryGraph(
            graphTitle(def),
            [unit](double v) { return QString::fromStdString(monitor::readable(unit, v)); },
            def.grows ? HistoryGraph::Scale::Grows : HistoryGraph::Scale::Fixed, def.top);
        // measureOf() tells the graphs apart by this name.
        graph->setObjectName(QString::fromUtf8(def.objectName));
        // Focus on a click, so Escape lets go of the minute it pinned.
        graph->setFocusPolicy(Qt::ClickFocus);
        graphsLayout->addWidget(graph);
        tab.graphs.push_back(graph);
    }
    for (HistoryGraph* graph : tab.graphs) {
        graph->setAccessibleName(
            HistoryTexts::tr("History graph: minimum to maximum band, average line"));
    }
    tab.findProcess = named(new QLineEdit, "historyFindProcess");
    tab.findProcess->setPlaceholderText(HistoryTexts::tr("Find a process"));
    tab.findProcess->setAccessibleName(HistoryTexts::tr("Find a process"));
    tab.findProcess->setToolTip(
        HistoryTexts::tr("A name or part of a command line: its share of CPU and memory, in the "
                         "minutes it was among the top processes"));
    tab.findProcess->setClearButtonEnabled(true);
    // editingFinished comes on Enter or when the field loses focus, so typing does not start a
    // query per key.
    QObject::connect(tab.findProcess, &QLineEdit::editingFinished, tab.findProcess,
                     [&ctx, &tab] { refreshGraphs(ctx, tab); });
    tab.topTitle = named(new QLabel, "historyTopTitle");
    tab.topTitle->setAccessibleName(HistoryTexts::tr("Pinned minute"));
    tab.topTable = named(new QTreeWidget, "historyTopTable");
    tab.topTable->setHeaderLabels({HistoryTexts::tr("By"), HistoryTexts::tr("PID"),
                                   HistoryTexts::tr("Name"), HistoryTexts::tr("User"),
                                   HistoryTexts::tr("CPU"), HistoryTexts::tr("Peak memory"),
                                   HistoryTexts::tr("Disk I/O"), HistoryTexts::tr("Command")});
    tab.topTable->setRootIsDecorated(false);
    tab.topTable->setUniformRowHeights(true);
    tab.topTable->setAccessibleName(HistoryTexts::tr("Top processes of the pinned minute"));
    tab.topTable->setMinimumHeight(200);
    // Hidden until a minute is pinned; showPinned() also takes the hidden table as the sign that a
    // late answer is unwanted.
    tab.topTitle->hide();
    tab.topTable->hide();
    graphsLayout->addWidget(tab.topTitle);
    graphsLayout->addWidget(tab.topTable);
    // A click pins the minute under the pointer, a second click on it or Escape lets go.
    auto pinned = std::make_shared<std::optional<double>>();
    // All graphs share this one pin, so a click in one graph replaces the pin set in another.
    for (HistoryGraph* graph : tab.graphs) {
        if (const auto by = measureOf(*graph)) {
            QObject::connect(graph, &HistoryGraph::sampleHovered, graph,
                             [&ctx, &tab, graph, by = *by](double t) {
                                 noteTopProcess(ctx, tab, graph, by, t);
                             });
        }
        QObject::connect(graph, &HistoryGraph::sampleClicked, graph,
                         [&ctx, &tab, pinned](double t) {
                             *pinned = *pinned == t ? std::nullopt : std::optional(t);
                             // The pin is compared exactly: clicks at 1230, 1230 and 1290 leave
                             // 1230, then none, then 1290.
                             showPinned(ctx, tab, *pinned);
                         });
        QObject::connect(graph, &HistoryGraph::escapePressed, graph, [&ctx, &tab, pinned] {
            pinned->reset();
            showPinned(ctx, tab, std::nullopt);
        });
    }
    // The pinned time is the middle of a bucket of the old range; with another bucket length it
    // would name a different stretch.
    QObject::connect(tab.range, &QComboBox::currentIndexChanged, graphs, [&ctx, &tab, pinned] {
        pinned->reset();
        showPinned(ctx, tab, std::nullopt);
    });

    tab.snapList = named(new QTreeView, "historySnapList");
    // The model asks for its pages through this callback, and the list owns the model. Setting it
    // also creates the selection model that is connected below.
    tab.snapList->setModel(new StoredSnapshotModel(
        [&ctx, &tab](std::uint64_t generation, int dayRow, const history::DayCount& day,
                     history::DayRows rows) {
            return askForPage(ctx, tab, generation, dayRow, day, rows);
        },
        tab.snapList));
    tab.snapList->setHeaderHidden(true);
    tab.snapList->setUniformRowHeights(true);
    tab.snapList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tab.snapList->setAccessibleName(HistoryTexts::tr("Snapshots of earlier runs by day"));
    tab.snapList->setMinimumHeight(160);
    QPushButton* jsonBtn = button("historyExportJSONBtn", HistoryTexts::tr("Export JSON"), true);
    QPushButton* csvBtn = button("historyExportCSVBtn", HistoryTexts::tr("Export CSV"), true);
    QPushButton* htmlBtn = button("historyExportHTMLBtn", HistoryTexts::tr("Export HTML"), true);
    QPushButton* refreshBtn = button("historyRefreshBtn", HistoryTexts::tr("Refresh"), true);

    QScrollArea* page = verticalScroll(
        "historyTab", 720, 900,
        stack({tab.status,
               row({new QLabel(HistoryTexts::tr("Range:")), tab.range, resolution, exportRangeBtn,
                    tab.findProcess}),
               graphs, separator(), boldLabel(HistoryTexts::tr("Snapshots of earlier runs")),
               row({jsonBtn, csvBtn, htmlBtn, refreshBtn}), tab.snapList},
              tab.snapList));
    tab.page = page;
    widgets->setParent(page);
    page->setAccessibleName(HistoryTexts::tr("History"));

    // Connected after the handler that lets go of the pin, and Qt runs handlers in the order of
    // connecting, so the pin is gone before the graphs are read again.
    QObject::connect(tab.range, &QComboBox::currentIndexChanged, tab.range,
                     [&ctx, &tab] { refreshGraphs(ctx, tab); });
    QObject::connect(exportRangeBtn, &QPushButton::clicked, exportRangeBtn,
                     [&ctx, &tab, resolution] { exportRange(ctx, tab, resolution); });
    // Must come after setModel(), which gives the view a new selection model and would leave this
    // connection on the old one.
    QObject::connect(tab.snapList->selectionModel(), &QItemSelectionModel::selectionChanged,
                     tab.snapList, [list = tab.snapList](const QItemSelection& selected) {
                         selectDaysSnapshots(list, selected);
                     });
    // Paired by index with kExportFormats. The assertion checks just the number of entries; their
    // order has to be kept by hand.
    const std::array<QPushButton*, 3> exports{jsonBtn, csvBtn, htmlBtn};
    static_assert(exports.size() == kExportFormats.size());
    for (std::size_t i = 0; i < exports.size(); ++i) {
        const ExportFormat& format = kExportFormats[i];
        QObject::connect(exports[i], &QPushButton::clicked, exports[i],
                         [&ctx, &tab, &format] { exportSelection(ctx, tab, format); });
    }
    const auto refresh = [&ctx, &tab] {
        refreshSnapshots(ctx, tab);
        refreshGraphs(ctx, tab);
    };
    QObject::connect(refreshBtn, &QPushButton::clicked, refreshBtn, refresh);
    // The graphs follow the recording while the tab is in view.
    auto* minuteRefresh = new MinuteRefresh(page, [&ctx, &tab] { refreshGraphs(ctx, tab); });

    // Comes once the widgets exist, because the status callback writes to the status label.
    ctx.history.configure(
        history::defaultHistoryFile(), ctx.ui.dispatcher,
        [&tab](const history::RecorderStatus& status) { showStatus(tab, status); },
        [&ctx](const std::string& notice) {
            showInformation(ctx.ui.window, HistoryTexts::tr("History"),
                            QString::fromStdString(notice));
        });
    // The signal comes for a change to any tab, so the page is compared first. The list of days is
    // read again on each visit, while the graphs are left to the minute refresh.
    QObject::connect(ctx.ui.tabs, &QTabWidget::currentChanged, page, [&ctx, &tab, minuteRefresh] {
        if (ctx.ui.tabs->currentWidget() == tab.page) {
            refreshSnapshots(ctx, tab);
            minuteRefresh->check();
        }
    });
    // Switching off sets the text here; after switching on, the text comes from the recorder's
    // status.
    QObject::connect(&ctx.shared, &SharedSettings::recordingSwitched, tab.status, [&tab](bool on) {
        if (!on) {
            tab.status->setText(HistoryTexts::tr("History recording is off."));
        }
    });
    QObject::connect(&ctx.shared, &SharedSettings::historyCleared, page, [&ctx, &tab] {
        snapshotModel(tab)->setDays({});
        // Bound to the page, so the pending refresh is dropped if the page goes first. The list of
        // days is emptied without waiting for a query.
        QTimer::singleShot(500, tab.page, [&ctx, &tab] { refreshGraphs(ctx, tab); });
    });
    return {page, HistoryTexts::tr("History")};
}

// Builds the history part of the settings. The controls start with default values that are applied
// by hand, as setting up a control before its signal is connected tells nobody.
QWidget* historySettings(WindowContext& ctx) {
    QCheckBox* record = checkBox("recordHistoryCheck", HistoryTexts::tr("Record history"), true);
    QCheckBox* recordOthersCommandLines =
        checkBox("recordOthersCommandLinesCheck",
                 HistoryTexts::tr("Record other users' command lines"), false);
    recordOthersCommandLines->setToolTip(
        HistoryTexts::tr("The top processes of each minute keep other users' command lines, not "
                         "only their names. Always so when Telvix runs as root."));
    auto* rawRetention = named(new QSpinBox, "rawRetentionSpin");
    // In hours: up to 720, which is 30 days.
    rawRetention->setRange(1, 24 * 30);
    rawRetention->setSuffix(HistoryTexts::tr(" h"));
    rawRetention->setValue(24);
    rawRetention->setAccessibleName(HistoryTexts::tr("Keep every sample for"));
    auto* minuteRetention = named(new QSpinBox, "minuteRetentionSpin");
    minuteRetention->setRange(1, 3650);
    minuteRetention->setSuffix(HistoryTexts::tr(" days"));
    minuteRetention->setValue(30);
    minuteRetention->setAccessibleName(HistoryTexts::tr("Keep per-minute rows for"));
    auto* snapshotRetention = named(new QSpinBox, "snapshotRetentionSpin");
    // Zero must stay the least value: the spin box shows its special text there, and
    // applyRetention takes it as no limit.
    snapshotRetention->setRange(0, 3650);
    snapshotRetention->setSuffix(HistoryTexts::tr(" days"));
    snapshotRetention->setSpecialValueText(HistoryTexts::tr("ever"));
    snapshotRetention->setValue(0);
    snapshotRetention->setAccessibleName(HistoryTexts::tr("Keep snapshots for"));
    auto* size = named(new QLabel(HistoryTexts::tr("History on disk: %1")
                                      .arg(QString::fromStdString(common::readableBytes(0)))),
                       "historySizeLabel");
    QPushButton* clear = button("clearHistoryBtn", HistoryTexts::tr("Clear History\u2026"), true);

    const auto applyRetention = [&ctx, rawRetention, minuteRetention, snapshotRetention] {
        const int snapshotDays = snapshotRetention->value();
        // The starting values 24, 30 and 0 give 24 hours of samples, 30 days of minutes and
        // snapshots without an end. The three limits are passed together, so a change of one box
        // sends the other two again.
        const history::Retention retention{
            hours(rawRetention->value()), days(minuteRetention->value()),
            snapshotDays > 0 ? std::optional<seconds>(days(snapshotDays)) : std::nullopt};
        ctx.history.setRetention(retention);
    };
    // valueChanged comes just on a change, so the starting values are handed over here.
    applyRetention();
    for (QSpinBox* spin : {rawRetention, minuteRetention, snapshotRetention}) {
        QObject::connect(spin, &QSpinBox::valueChanged, spin, applyRetention);
    }
    const auto applyRecording = [&ctx](bool on) {
        // The recorder hears of the switch before the widgets that listen for it.
        ctx.history.setRecording(on);
        ctx.shared.announceRecording(on);
    };
    QObject::connect(record, &QCheckBox::toggled, record, applyRecording);
    QObject::connect(recordOthersCommandLines, &QCheckBox::toggled, recordOthersCommandLines,
                     [&ctx](bool on) { ctx.history.setRecordOthersCommandLines(on); });
    // Once the event loop runs, after the saved settings are applied: a history switched off
    // is never opened for writing.
    QTimer::singleShot(0, record,
                       [record, applyRecording] { applyRecording(record->isChecked()); });
    QObject::connect(clear, &QPushButton::clicked, clear, [&ctx, size] {
        auto* box = new QMessageBox(QMessageBox::Question, HistoryTexts::tr("Clear History"),
                                    HistoryTexts::tr("Delete every recorded sample and snapshot?"),
                                    QMessageBox::Yes | QMessageBox::Cancel, ctx.ui.window);
        box->setObjectName(QStringLiteral("clearHistoryConfirm"));
        // Enter on the open question cancels, so deleting takes a deliberate choice.
        box->setDefaultButton(QMessageBox::Cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [&ctx, size](int result) {
            if (result == QMessageBox::Yes) {
                // Cleared before it is announced, as the listeners start reading the history
                // again.
                ctx.history.clear();
                ctx.shared.announceHistoryCleared();
                QTimer::singleShot(500, size, [&ctx, size] { showSize(ctx, size); });
            }
        });
        // Does not block: the click handler returns at once, the answer comes through finished,
        // and the box deletes itself on closing.
        box->open();
    });
    // The size on disk, while the Settings tab is in view.
    auto* timer = new QTimer(size);
    // The label owns the timer, so the measuring ends with it.
    timer->setInterval(seconds(5));
    QObject::connect(timer, &QTimer::timeout, size, [&ctx, size] {
        if (size->isVisible()) {
            showSize(ctx, size);
        }
    });
    timer->start();
    // A first measurement, so the label need not show zero until the timer's first tick.
    showSize(ctx, size);

    QWidget* part =
        stack({new QLabel(HistoryTexts::tr("History")), record, recordOthersCommandLines,
               row({new QLabel(HistoryTexts::tr("Keep every sample for")), rawRetention}),
               row({new QLabel(HistoryTexts::tr("Keep per-minute rows for")), minuteRetention}),
               row({new QLabel(HistoryTexts::tr("Keep snapshots for")), snapshotRetention}),
               row({size, clear})});
    // Lined up with the Settings page's own controls.
    part->layout()->setContentsMargins(0, 0, 0, 0);
    return part;
}

}  // namespace telvix::ui
