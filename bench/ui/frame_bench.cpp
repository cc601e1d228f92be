#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <cmath>
#include <memory>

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
    ctx.telemetry.record({.CPU = 50 + 40 * std::sin(i * 0.1),
                          .RAM = 60 + 5 * std::cos(i * 0.05),
                          .NetUpBps = 20000 + 15000 * std::sin(i * 0.3),
                          .NetDownBps = 900000 + 800000 * std::cos(i * 0.2),
                          .TS = {}});
}

struct Window {
    std::unique_ptr<QWidget> widget{telvix::ui::Build(app())};
    WindowContext& ctx = static_cast<telvix::ui::MainWindow&>(*widget).context();
    Dashboard& dashboard = *widget->findChild<Dashboard*>();

    Window() {
        // 620 by 120 as before the graphs took their page's width, so figures stay comparable;
        // the window is not laid out here.
        for (GraphSlot* slot : {ctx.ui.cpuGraphBox, ctx.ui.memGraphBox, ctx.ui.netGraphBox}) {
            slot->resize(620, GraphSlot::kHeight);
        }
        for (std::size_t i = 0; i < telvix::ui::kHistorySize; ++i) {
            addSample(ctx, static_cast<int>(i));
        }
    }
};

// Easing, bars, label and the three drawings rebuilt from full histories.
void BM_DashboardFrame(benchmark::State& state) {
    Window w;
    int i = 0;
    for (auto _ : state) {
        addSample(w.ctx, i++);
        w.dashboard.frame();
    }
}
BENCHMARK(BM_DashboardFrame);

// The same, then the three graph slots painted into an offscreen image.
void BM_DashboardFramePainted(benchmark::State& state) {
    Window w;
    GraphSlot* slots[] = {w.ctx.ui.cpuGraphBox, w.ctx.ui.memGraphBox, w.ctx.ui.netGraphBox};
    QImage image(620, 3 * 120, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        addSample(w.ctx, i++);
        w.dashboard.frame();
        image.fill(Qt::black);
        QPainter painter(&image);
        for (int s = 0; s < 3; ++s) {
            slots[s]->render(&painter, QPoint(0, s * 120), QRegion(0, 0, 620, 120),
                             QWidget::RenderFlags());
        }
    }
    const auto& net = w.ctx.ui.netGraphBox->drawing().segments;
    state.counters["netSegments"] = static_cast<double>(net.size());
}
BENCHMARK(BM_DashboardFramePainted);

}  // namespace

// The frame as the CPU tab shows it, a sample arriving every fifteenth frame as at 33 ms and
// 500 ms: the window on the offscreen platform repaints what changed.
void BM_CpuTabFrameShown(benchmark::State& state) {
    Window w;
    w.ctx.ui.tabs->setCurrentWidget(w.ctx.ui.cpuTab);
    w.widget->show();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        if (++i % 15 == 0) {
            addSample(w.ctx, i);
        }
        w.dashboard.frame();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CpuTabFrameShown);
