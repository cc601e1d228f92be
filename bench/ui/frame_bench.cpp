#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "theme/sith_theme.h"
#include "ui/build.h"
#include "ui/dashboard.h"
#include "ui/main_window.h"
#include "ui/widgets/graph_slot.h"
#include "ui/window_context.h"

namespace {

using telvix::ui::Dashboard;
using telvix::ui::GraphSlot;
using telvix::ui::WindowContext;

QApplication& app() {
    static int argc = 1;
    static char name[] = "telvix_ui_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* application = new QApplication(argc, argv);
        telvix::theme::applyTheme(*application);
        return application;
    }();
    return *instance;
}

// Appends one sample of a busy machine: every graph then changes from frame to frame.
void addSample(WindowContext& ctx, int i) {
    telvix::monitor::MetricValues values;
    values[telvix::monitor::Metric::Cpu] = 50 + 40 * std::sin(i * 0.1);
    values[telvix::monitor::Metric::Ram] = 60 + 5 * std::cos(i * 0.05);
    values[telvix::monitor::Metric::NetUp] = 20000 + 15000 * std::sin(i * 0.3);
    values[telvix::monitor::Metric::NetDown] = 900000 + 800000 * std::cos(i * 0.2);
    ctx.telemetry.record(telvix::monitor::makeStats(values, {}));
}

// The window shown on the offscreen platform on one tab, its histories full; the refresh
// loop's clock moves one frame per nextFrame.
struct Window {
    std::unique_ptr<QWidget> widget{telvix::ui::Build(app())};
    WindowContext& ctx = static_cast<telvix::ui::MainWindow&>(*widget).context();
    Dashboard& dashboard = *widget->findChild<Dashboard*>();
    Dashboard::Clock::time_point now = Dashboard::Clock::now();

    GraphSlot* graph(const char* name) const {
        return widget->findChild<GraphSlot*>(QString::fromLatin1(name));
    }

    explicit Window(const char* tab) {
        // 620 by 120 as before the graphs took their page's width, so figures stay comparable.
        for (const char* name : {"cpuGraphBox", "memGraphBox", "netGraphBox"}) {
            graph(name)->resize(620, GraphSlot::kHeight);
        }
        for (std::size_t i = 0; i < telvix::ui::kHistorySize; ++i) {
            addSample(ctx, static_cast<int>(i));
        }
        dashboard.setClock([this] { return now; });
        for (int t = 0; t < ctx.ui.tabs->count(); ++t) {
            if (ctx.ui.tabs->tabText(t) == QLatin1String(tab)) {
                ctx.ui.tabs->setCurrentIndex(t);
            }
        }
        widget->show();
        QCoreApplication::processEvents();
    }

    void nextFrame() {
        now += std::chrono::milliseconds(33);
        dashboard.frame();
    }
};

// One frame of the Network tab with a new sample: easing, the label and the two-line drawing
// rebuilt from full histories.
void BM_DashboardFrame(benchmark::State& state) {
    Window w("Network");
    int i = 0;
    for (auto _ : state) {
        addSample(w.ctx, i++);
        w.nextFrame();
    }
}
BENCHMARK(BM_DashboardFrame);

// The same, then the graph slot painted into an offscreen image.
void BM_DashboardFramePainted(benchmark::State& state) {
    Window w("Network");
    QImage image(620, 120, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        addSample(w.ctx, i++);
        w.nextFrame();
        image.fill(Qt::black);
        QPainter painter(&image);
        w.graph("netGraphBox")
            ->render(&painter, QPoint(), QRegion(0, 0, 620, 120), QWidget::RenderFlags());
    }
    const auto& net = w.graph("netGraphBox")->drawing().segments;
    state.counters["netSegments"] = static_cast<double>(net.size());
}
BENCHMARK(BM_DashboardFramePainted);

}  // namespace

// The frame as the CPU tab shows it, a sample arriving every fifteenth frame as at 33 ms and
// 500 ms: the window on the offscreen platform repaints what changed.
void BM_CpuTabFrameShown(benchmark::State& state) {
    Window w("CPU");
    int i = 0;
    for (auto _ : state) {
        if (++i % 15 == 0) {
            addSample(w.ctx, i);
        }
        w.nextFrame();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CpuTabFrameShown);

// The same with the per-core rows of a 16-core machine under a load that moves: each core's
// share jumps at random (seeded) from sample to sample, so most cells change, and the machine's
// share, their mean, moves by several points.
void BM_CpuTabFrameShownMovingLoad(benchmark::State& state) {
    Window w("CPU");
    w.ctx.shared.setShowPerCore(true);
    w.ctx.session.perCoreRunning = true;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> percent(0, 100);
    const auto sample = [&] {
        std::vector<double> perCore(16);
        double sum = 0;
        for (double& core : perCore) {
            core = percent(random);
            sum += core;
        }
        telvix::monitor::MetricValues values;
        values[telvix::monitor::Metric::Cpu] = sum / static_cast<double>(perCore.size());
        w.ctx.telemetry.record(telvix::monitor::makeStats(values, {}, std::move(perCore)));
    };
    for (std::size_t i = 0; i < telvix::ui::kHistorySize; ++i) {
        sample();
    }
    int i = 0;
    for (auto _ : state) {
        if (++i % 15 == 0) {
            sample();
        }
        w.nextFrame();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CpuTabFrameShownMovingLoad);
