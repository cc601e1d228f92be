#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/build.h"
#include "ui/export/bulk_export_dialog.h"
#include "ui/main_window.h"
#include "ui/snapshot_store.h"
#include "ui/window_context.h"

namespace {

using namespace telvix;

QApplication& app() {
    static int argc = 1;
    static char name[] = "telvix_ui_store_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

std::string profileReport() {
    QFile file(QStringLiteral(TELVIX_FIXTURES "/profile/report.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A built main window with one telemetry sample and the real profile report.
struct Window {
    Window()
        : widget(ui::Build(app())), ctx(static_cast<ui::MainWindow*>(widget.get())->context()) {
        ctx.telemetry.record({.CPU = 12.5,
                              .RAM = 40.25,
                              .NetUpBps = 2048,
                              .NetDownBps = 1e6,
                              .TS = common::Timestamp::now()});
        std::lock_guard profileLock(ctx.profile.profileMu);
        ctx.profile.profileText = snapshot::SharedText(profileReport());
    }

    std::unique_ptr<QWidget> widget;
    ui::WindowContext& ctx;
};

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Captures while the profile stays the same: the parsed map is reused.
void BM_CaptureUnchangedProfile(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::buildAndStoreSnapshot(window.ctx));
    }
}
BENCHMARK(BM_CaptureUnchangedProfile);

// Captures right after each profile refresh: every capture parses the report.
void BM_CaptureFreshProfile(benchmark::State& state) {
    Window window;
    const std::string report = profileReport();
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard lock(window.ctx.profile.profileMu);
            window.ctx.profile.profileText = snapshot::SharedText(report);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(ui::buildAndStoreSnapshot(window.ctx));
    }
}
BENCHMARK(BM_CaptureFreshProfile);

// Heap growth of 10,000 snapshots of one unchanged profile, the store's growth included.
void BM_MemoryPerSnapshot(benchmark::State& state) {
    constexpr int kSnapshots = 10000;
    for (auto _ : state) {
        Window window;
        const std::size_t before = heapInUse();
        for (int i = 0; i < kSnapshots; ++i) {
            ui::buildAndStoreSnapshot(window.ctx);
        }
        const std::size_t after = heapInUse();
        state.counters["bytes_per_snapshot"] =
            static_cast<double>(after - before) / static_cast<double>(kSnapshots);
        state.counters["profile_text_bytes"] = static_cast<double>(profileReport().size());
    }
}
BENCHMARK(BM_MemoryPerSnapshot)->Iterations(1)->Unit(benchmark::kMillisecond);

// Brings the Snapshots tab forward and shows the window, as while logging on that tab.
void showSnapshotsTab(Window& window) {
    QTabWidget* tabs = window.ctx.ui.tabs;
    const auto* list = window.widget->findChild<QWidget*>(QStringLiteral("snapList"));
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(list)) {
            tabs->setCurrentIndex(i);
        }
    }
    window.widget->show();
    QCoreApplication::processEvents();
}

// One capture and the view's answer to it (layout and painting), with the list shown and
// range(0) snapshots already stored.
void BM_CaptureWithListShown(benchmark::State& state) {
    Window window;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        ui::buildAndStoreSnapshot(window.ctx);
    }
    showSnapshotsTab(window);
    for (auto _ : state) {
        ui::buildAndStoreSnapshot(window.ctx);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CaptureWithListShown)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

std::vector<snapshot::Snapshot> storeOf(Window& window, int count) {
    for (int i = 0; i < count; ++i) {
        ui::buildAndStoreSnapshot(window.ctx);
    }
    return ui::snapshotsCopy(window.ctx);
}

// From the click (the copy of 100,000 stored snapshots) to the painted dialog.
void BM_BulkDialogOpen(benchmark::State& state) {
    Window window;
    storeOf(window, 100000);
    for (auto _ : state) {
        ui::BulkExportDialog dialog(window.widget.get(), ui::snapshotsCopy(window.ctx));
        dialog.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BulkDialogOpen)->Unit(benchmark::kMillisecond);

// Select All over 100,000 rows and the repaint that follows.
void BM_BulkSelectAll(benchmark::State& state) {
    Window window;
    ui::BulkExportDialog dialog(window.widget.get(), storeOf(window, 100000));
    dialog.show();
    QCoreApplication::processEvents();
    auto* selectAll = dialog.findChild<QPushButton*>(QStringLiteral("selectAllBtn"));
    auto* clear = dialog.findChild<QPushButton*>(QStringLiteral("clearBtn"));
    for (auto _ : state) {
        selectAll->click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        clear->click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulkSelectAll)->Unit(benchmark::kMillisecond);

}  // namespace
