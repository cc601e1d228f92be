#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>

#include "theme/sith_theme.h"
#include "ui/process/process_page.h"
#include "ui/process/process_sort_filter_model.h"
#include "ui/process/process_table_model.h"
#include "ui/process/process_tree_model.h"

namespace telvix::ui {
namespace {

// count processes as one refresh shows them: in generation g, every tenth process has a new
// CPU share and every hundredth PID has been replaced by a new process.
std::vector<process::Process> generation(int count, int g) {
    std::vector<process::Process> processes;
    processes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        process::Process p;
        const bool replaced = i % 100 == g % 100;
        p.key = {1000 + i, replaced ? static_cast<std::uint64_t>(1000 + g) : 0};
        // A tree ten wide; every fiftieth process moves to another parent now and then.
        p.parentPid = i == 0 ? 0 : 1000 + (i % 50 == g % 50 ? (i - 1) / 7 : (i - 1) / 10);
        p.name = "worker-" + std::to_string(i % 97);
        p.user = i % 3 == 0 ? "root" : "ada";
        p.commandLine = "/usr/bin/worker --id " + std::to_string(i);
        p.cpuPercent = i % 10 == g % 10 ? (g % 7) * 3.5 : 0.0;
        p.residentBytes = static_cast<std::uint64_t>(i) * 4096;
        p.threads = 1 + i % 4;
        p.state = 'S';
        processes.push_back(std::move(p));
    }
    return processes;
}

// One refresh applied on the GUI thread: the diff, the model's signals, the proxy re-sorting by
// CPU and keeping a selection.
void BM_ModelUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::vector<process::Process>> generations;
    for (int g = 0; g < 20; ++g) {
        generations.push_back(generation(count, g));
    }
    ProcessTableModel model;
    ProcessSortFilterModel proxy(model);
    proxy.sort(ProcessColumn::Cpu, Qt::DescendingOrder);
    QItemSelectionModel selection(&proxy);
    model.update(generations[0]);
    selection.select(proxy.index(count / 2, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::size_t g = 1;
    for (auto _ : state) {
        model.update(generations[g]);
        g = (g + 1) % generations.size();
    }
}
BENCHMARK(BM_ModelUpdate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same refresh applied to the tree: inserts under their parents, moves, removals, and the
// proxy re-sorting each parent's children.
void BM_TreeModelUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::vector<process::Process>> generations;
    for (int g = 0; g < 20; ++g) {
        generations.push_back(generation(count, g));
    }
    ProcessTreeModel model;
    ProcessSortFilterModel proxy(model);
    proxy.sort(ProcessColumn::Cpu, Qt::DescendingOrder);
    model.update(generations[0]);
    std::size_t g = 1;
    for (auto _ : state) {
        model.update(generations[g]);
        g = (g + 1) % generations.size();
    }
}
BENCHMARK(BM_TreeModelUpdate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

QApplication& app() {
    static int argc = 1;
    static char name[] = "telvix_ui_process_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* application = new QApplication(argc, argv);
        theme::applyTheme(*application);
        return application;
    }();
    return *instance;
}

// One refresh as the shown page takes it, sorted by CPU: the update, then the repaint of what
// changed on the offscreen platform.
void BM_PageRefreshShown(benchmark::State& state) {
    app();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::vector<process::Process>> generations;
    for (int g = 0; g < 20; ++g) {
        generations.push_back(generation(count, g));
    }
    ProcessPage page;
    page.resize(800, 700);
    page.show();
    page.showProcesses(generations[0]);
    QCoreApplication::processEvents();
    std::size_t g = 1;
    for (auto _ : state) {
        page.showProcesses(generations[g]);
        QCoreApplication::processEvents();
        g = (g + 1) % generations.size();
    }
}
BENCHMARK(BM_PageRefreshShown)->Arg(250)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The shown tree, every node expanded.
void BM_TreePageRefreshShown(benchmark::State& state) {
    app();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::vector<process::Process>> generations;
    for (int g = 0; g < 20; ++g) {
        generations.push_back(generation(count, g));
    }
    ProcessPage page;
    page.resize(800, 700);
    page.show();
    page.showProcesses(generations[0]);
    page.restore({.tree = true});
    QCoreApplication::processEvents();
    std::size_t g = 1;
    for (auto _ : state) {
        page.showProcesses(generations[g]);
        QCoreApplication::processEvents();
        g = (g + 1) % generations.size();
    }
}
BENCHMARK(BM_TreePageRefreshShown)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telvix::ui
