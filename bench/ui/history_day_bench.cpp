// A day of 86,400 stored snapshots (one a second) in the History tab of the real window on the
// offscreen platform: selecting it, opening it and scrolling to its end, and exporting it as
// JSON through the save dialog. A 1 ms timer beats throughout; the longest gap between two
// beats is the longest the window went without answering.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "history/history_file.h"
#include "history/writer.h"
#include "snapshot/profile_parser.h"
#include "ui/build.h"
#include "ui/export/export_flow.h"
#include "ui/main_window.h"
#include "ui/window_context.h"

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

constexpr int kSnapshots = 86400;

// Everything the window writes goes to a folder of its own.
struct Folder {
    fs::path dir;
    Folder() {
        // mkdtemp() replaces the X's in place, so the pattern has to be a writable string and
        // holds the folder's real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "telvix-day-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        // These must be set before seedDay() asks for the default history file and before the
        // window is built, so that both work in this folder.
        for (const char* name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            ::setenv(name, dir.c_str(), 1);
        }
    }
    ~Folder() { fs::remove_all(dir); }
};

// QApplication refers to argc and argv for as long as it lives, so both are static, and the one
// instance is never deleted. The platform goes into the environment first because the constructor
// reads it.
QApplication& app() {
    static int argc = 1;
    static char name[] = "telvix_history_day_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// An earlier run's day: a snapshot a second from midnight yesterday, sharing one profile.
bool seedDay() {
    auto opened =
        telvix::history::openForWriting(telvix::history::defaultHistoryFile(), system_clock::now());
    if (!opened) {
        return false;
    }
    auto writer =
        telvix::history::Writer::start(std::move(opened->db), telvix::common::Timestamp::now());
    if (!writer) {
        return false;
    }
    const telvix::snapshot::SharedText text("Kernel: 6.1\nModel: bench");
    // Parsed once: all 86,400 snapshots point at this map.
    const auto map = std::make_shared<const telvix::snapshot::ProfileMap>(
        telvix::snapshot::parseProfileText(text.view(), false));
    std::vector<telvix::snapshot::Snapshot> snaps;
    // Midnight is in UTC and each stamp has a zero offset, so i runs from 00:00:00 to 23:59:59 of
    // a single day. The benchmark relies on this when it waits for exactly one row in the list.
    const auto midnight = floor<days>(system_clock::now()) - days(1);
    for (int i = 0; i < kSnapshots; ++i) {
        snaps.push_back({.TS = {midnight + seconds(i), seconds(0)},
                         .CPU = 10.0 + i % 80,
                         .RAM = 50,
                         .NetUpBps = 1000,
                         .NetDownBps = 2000,
                         .Profile = map,
                         .ProfileText = text});
    }
    return writer->write({}, snaps).has_value();
}

// The longest time between two beats of a 1 ms timer while it lives.
class Heartbeat {
public:
    Heartbeat() {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        // A beat is delivered only when the event loop runs, so whatever blocks this thread shows
        // up as a gap. m_last starts at 0, the moment the clock started, so the wait for the first
        // beat counts too.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(1);
    }
    // Up to now, counting the time since the last beat.
    double longestMs() const {
        // With a longest gap of 12 ms, the last beat at 40 ms and a call at 70 ms, the result is
        // 30 ms: a block that has just ended counts before its late beat arrives.
        return static_cast<double>(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Keeps the event loop turning, in passes of about 5 ms, until done() holds or the time is up.
// done() is asked once more at the end, so it must bear repeated calls, and a condition met in the
// last pass still counts.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

// Hidden dialogs are passed over, so one left from an earlier pass is not taken for the new one.
QFileDialog* visibleDialog(QWidget* root) {
    for (QFileDialog* dialog : root->findChildren<QFileDialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

void BM_HistoryDayOf86400(benchmark::State& state) {
    // Declared before the window and so destroyed after it: the folder goes only once the window
    // is gone.
    Folder folder;
    if (!seedDay()) {
        state.SkipWithError("the history could not be seeded");
        return;
    }
    std::unique_ptr<QWidget> window(telvix::ui::Build(app()));
    auto& ctx = static_cast<telvix::ui::MainWindow&>(*window).context();
    window->resize(1100, 900);
    window->show();
    ctx.ui.tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("historyTab")));
    auto* list = window->findChild<QTreeView*>(QStringLiteral("historySnapList"));
    QAbstractItemModel& model = *list->model();
    if (!runUntil([&] { return model.rowCount() == 1; })) {
        state.SkipWithError("the day was not listed");
        return;
    }
    const QModelIndex day = model.index(0, 0);
    const QString path = QString::fromStdString((folder.dir / "day.json").string());
    for (auto _ : state) {
        Heartbeat beat;
        QElapsedTimer total;
        total.start();
        list->selectionModel()->select(day, QItemSelectionModel::ClearAndSelect);
        list->expand(day);
        list->scrollTo(model.index(kSnapshots - 1, 0, day));
        // The last row having text is the sign that the end of the day has been loaded.
        runUntil([&] { return !model.index(kSnapshots - 1, 0, day).data().toString().isEmpty(); });
        // Both figures are taken before the export starts. The clock and the heartbeat run on, so
        // the totals below cover selecting and exporting together.
        const double selectMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
        const double selectStall = beat.longestMs();

        window->findChild<QPushButton*>(QStringLiteral("historyExportJSONBtn"))->click();
        QFileDialog* dialog = nullptr;
        runUntil([&] { return (dialog = visibleDialog(window.get())) != nullptr; });
        if (!dialog) {
            state.SkipWithError("no save dialog");
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
        runUntil([&] { return window->findChildren<telvix::ui::ExportJob*>().isEmpty(); });
        // Each pass overwrites the counters, so the report shows the last of the three.
        state.counters["select_ms"] = selectMs;
        state.counters["select_longest_stall_ms"] = selectStall;
        state.counters["total_ms"] = static_cast<double>(total.nsecsElapsed()) / 1e6;
        state.counters["longest_stall_ms"] = beat.longestMs();
        state.counters["file_MB"] = static_cast<double>(fs::file_size(path.toStdString())) / 1e6;
        // Puts things back for the next pass: no file of that name for the save dialog to ask
        // about, and a day that has to be selected and opened again.
        fs::remove(path.toStdString());
        list->selectionModel()->clearSelection();
        list->collapse(day);
    }
    ctx.history.shutdown();
}
BENCHMARK(BM_HistoryDayOf86400)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
