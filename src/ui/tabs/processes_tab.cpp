#include "ui/tabs/processes_tab.h"

#include <QPointer>
#include <chrono>
#include <utility>

#include "common/ticker.h"
#include "process/process_reader.h"
#include "ui/gui_dispatcher.h"
#include "ui/process/process_page.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr auto kRefreshPeriod = std::chrono::seconds(1);
constexpr const char* kProcRoot = "/proc";

// Reads the processes at once and then every period, each list posted to the page; never
// waits for the GUI thread. The reader lives as long as one showing of the page, so a hidden
// tab keeps neither its entries nor its open files.
SessionCollector processCollector(WindowContext& ctx, ProcessPage* page) {
    QPointer<ProcessPage> target(page);
    common::Collector collector{
        kRefreshPeriod, [&ctx, target](std::stop_token stop, std::chrono::nanoseconds period) {
            process::ProcessReader reader(kProcRoot);
            common::Ticker ticker(period);
            do {
                ctx.ui.dispatcher->post([target, processes = reader.read()]() mutable {
                    if (target) {
                        target->showProcesses(std::move(processes));
                    }
                });
            } while (ticker.wait(stop));
        }};
    return {std::move(collector), {}, page};
}

}  // namespace

Tab processesTab(WindowContext& ctx) {
    auto* page = new ProcessPage(kProcRoot);
    page->setHint(QStringLiteral("Press Start to list the processes."));
    addCollector(ctx, processCollector(ctx, page));
    return {page, QStringLiteral("Processes")};
}

}  // namespace telvix::ui
