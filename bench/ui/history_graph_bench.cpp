/*
 * Times a month of history from database to pixels. MonthOfMinutes fills a temporary SQLite file
 * with 43,200 minute rows, once per process. Each timed pass then queries them through the reader,
 * has seriesOf() pick one value at a time out of the buckets, hands the results to four graph
 * widgets and renders these into an image. Rows and query are both laid out from kEnd, so they
 * cover the same 30 days.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "common/units.h"
#include "history/history_file.h"
#include "history/minute_rollup.h"
#include "history/reader.h"
#include "ui/widgets/history_graph.h"

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;
using telvix::history::Value;
using telvix::ui::HistoryGraph;

// The widgets need a QApplication before the first of them is made. It keeps referring to argc and
// argv, hence the statics, and the platform must be in the environment before it is constructed.
QApplication& app() {
    static int argc = 1;
    static char name[] = "telvix_history_graph_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A fixed end rather than the current time, so every run stores and queries the same range.
const system_clock::time_point kEnd = sys_days{year{2026} / 2 / 1};

// 30 days of minute rows as the writer leaves them, every value present.
struct MonthOfMinutes {
    fs::path dir;
    fs::path file;

    MonthOfMinutes() {
        std::string pattern = (fs::temp_directory_path() / "telvix-graph-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        file = dir / "history.sqlite";
        auto opened = telvix::history::openForWriting(file, system_clock::now());
        if (!opened) {
            return;
        }
        auto& db = opened->db;
        auto insert = db.prepare(
            "INSERT INTO minutes(start_ns, utc_offset, samples, last_sample, spreads) "
            "VALUES (?, ?, ?, ?, ?)");
        // One transaction around all the inserts spares SQLite a commit per row. A return before
        // COMMIT leaves none of the rows behind.
        if (!db.exec("BEGIN") || !insert) {
            return;
        }
        const auto start = kEnd - days(30);
        for (std::int64_t i = 0; i < 30 * 1440; ++i) {
            telvix::history::Spreads spreads{};
            for (std::size_t v = 0; v < telvix::history::kValueCount; ++v) {
                // The average swings between 0.5 and 2.5 times the scale, over a period of about
                // 31 hours, and adding v shifts each value's curve against the others. For i = 0
                // and v = 0 it is 30 * 1.5 = 45, with a minimum of 27 and a maximum of 63.
                const double scale = v >= 3 && v <= 6 ? 1e6 : 30;
                const double avg = scale * (1.5 + std::sin(static_cast<double>(i) / 300.0 + v));
                // Spread takes the average first, while BandSample in seriesOf() takes it between
                // minimum and maximum.
                spreads[v] = telvix::history::Spread{avg, avg * 0.6, avg * 1.4};
            }
            insert->bind(
                1,
                static_cast<std::int64_t>(
                    duration_cast<nanoseconds>((start + minutes(i)).time_since_epoch()).count()));
            insert->bind(2, std::int64_t{0});
            insert->bind(3, std::int64_t{120});
            insert->bind(4, 120 * i);
            insert->bindBlob(5, telvix::history::encodeSpreads(spreads));
            if (!insert->run()) {
                return;
            }
        }
        (void)db.exec("COMMIT");
    }
    ~MonthOfMinutes() { fs::remove_all(dir); }
};

// Buckets without the value are left out instead of being drawn as zero, so the result may be
// shorter than points. Times become seconds since the epoch, the unit of from and to in the
// benchmark.
std::vector<telvix::graph::BandSample> seriesOf(
    const std::vector<telvix::history::SeriesPoint>& points, Value v) {
    std::vector<telvix::graph::BandSample> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        if (const auto& s = p[v]) {
            out.push_back(
                {duration<double>(p.start.time_since_epoch()).count(), s->min, s->avg, s->max});
        }
    }
    return out;
}

// What the History tab does for "Last 30 days": one query of the minute rows in buckets of a
// pixel, the four graphs laid out, and painted into an image of the tab's size.
void BM_ThirtyDayGraphsQueriedAndDrawn(benchmark::State& state) {
    app();
    // Static because the library may call this function several times while it settles on an
    // iteration count; the month is written on the first call only and removed at exit.
    static const MonthOfMinutes month;
    auto reader = telvix::history::Reader::open(month.file);
    if (!reader) {
        state.SkipWithError("no month of minutes");
        return;
    }
    const auto percent = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" %"); };
    const auto rate = [](double v) {
        return QString::fromStdString(
            telvix::common::readableBytes(v, telvix::common::Per::second));
    };
    HistoryGraph cpu(QStringLiteral("CPU"), percent, HistoryGraph::Scale::Fixed, 100);
    HistoryGraph mem(QStringLiteral("Memory"), percent, HistoryGraph::Scale::Fixed, 100);
    HistoryGraph net(QStringLiteral("Network"), rate, HistoryGraph::Scale::Grows, 100);
    HistoryGraph disk(QStringLiteral("Disk"), rate, HistoryGraph::Scale::Grows, 100);
    HistoryGraph* graphs[] = {&cpu, &mem, &net, &disk};
    for (HistoryGraph* g : graphs) {
        g->resize(984, 150);
    }
    QImage image(984, 150, QImage::Format_ARGB32_Premultiplied);
    const double from = duration<double>((kEnd - days(30)).time_since_epoch()).count();
    const double to = duration<double>(kEnd.time_since_epoch()).count();
    std::size_t points = 0;
    for (auto _ : state) {
        // The query is part of the timed work. Buckets of 48 minutes divide the 43,200 minutes
        // into 900.
        auto series = reader->series(kEnd - days(30), kEnd, minutes(48));
        if (!series) {
            state.SkipWithError("query failed");
            return;
        }
        points = series->size();
        cpu.setData(from, to, seconds(0),
                    {{QStringLiteral("CPU"), Qt::cyan, seriesOf(*series, Value::Cpu)}}, 7200);
        mem.setData(from, to, seconds(0),
                    {{QStringLiteral("RAM"), Qt::cyan, seriesOf(*series, Value::Ram)}}, 7200);
        net.setData(from, to, seconds(0),
                    {{QStringLiteral("down"), Qt::red, seriesOf(*series, Value::NetDown)},
                     {QStringLiteral("up"), Qt::cyan, seriesOf(*series, Value::NetUp)}},
                    7200);
        disk.setData(from, to, seconds(0),
                     {{QStringLiteral("read"), Qt::red, seriesOf(*series, Value::DiskRead)},
                      {QStringLiteral("write"), Qt::cyan, seriesOf(*series, Value::DiskWrite)}},
                     7200);
        // The widgets are never shown: render() paints them straight into the image. All four draw
        // at the same place, each over the one before, since only the cost of painting matters
        // here.
        for (HistoryGraph* g : graphs) {
            g->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ThirtyDayGraphsQueriedAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
