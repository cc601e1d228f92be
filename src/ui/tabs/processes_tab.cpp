#include "ui/tabs/processes_tab.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "common/ticker.h"
#include "process/process_reader.h"
#include "ui/gui_dispatcher.h"
#include "ui/process/process_page.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct ProcessesTexts {
    Q_DECLARE_TR_FUNCTIONS(ProcessesTab)
};

constexpr auto kRefreshPeriod = std::chrono::seconds(1);
constexpr const char* kProcRoot = "/proc";

// The files the page's columns need, handed from the GUI thread to the collector's.
class SharedExtras {
public:
    void set(process::ReadExtras extras) {
        m_bits.store((extras.sharedMemory ? 1u : 0u) | (extras.diskIo ? 2u : 0u) |
                         (extras.controlGroup ? 4u : 0u) | (extras.diskIoOfRunningOnly ? 8u : 0u),
                     std::memory_order_relaxed);
    }
    process::ReadExtras get() const {
        const unsigned bits = m_bits.load(std::memory_order_relaxed);
        return {.sharedMemory = (bits & 1u) != 0,
                .diskIo = (bits & 2u) != 0,
                .controlGroup = (bits & 4u) != 0,
                .diskIoOfRunningOnly = (bits & 8u) != 0};
    }

private:
    std::atomic<unsigned> m_bits{0};
};

// Reads the processes at once and then every period, each list posted to the page; never
// waits for the GUI thread. The reader lives as long as one showing of the tab, so a hidden
// tab keeps neither its entries nor its open files.
SessionCollector processCollector(WindowContext& ctx, ProcessPage* page, QWidget* tab) {
    QPointer<ProcessPage> target(page);
    auto extras = std::make_shared<SharedExtras>();
    extras->set(page->extras());
    QObject::connect(page, &ProcessPage::extrasChanged, page,
                     [extras](process::ReadExtras wanted) { extras->set(wanted); });
    common::Collector collector{
        kRefreshPeriod,
        [&ctx, target, extras](std::stop_token stop, std::chrono::nanoseconds period) {
            process::ProcessReader reader(kProcRoot);
            common::Ticker ticker(period);
            do {
                reader.setExtras(extras->get());
                ctx.ui.dispatcher->post([target, processes = reader.read()]() mutable {
                    if (target) {
                        target->showProcesses(std::move(processes));
                    }
                });
            } while (ticker.wait(stop));
        }};
    return {std::move(collector), {}, tab};
}

}  // namespace

Tab processesTab(WindowContext& ctx) {
    auto* page = new ProcessPage(kProcRoot);
    page->setHint(ProcessesTexts::tr("Press Start to list the processes."));
    // The table scrolls itself; the area only lets a small window shrink the page.
    QScrollArea* tab = verticalScroll("procTab", 720, 520, page);
    tab->setAccessibleName(ProcessesTexts::tr("Processes"));
    addCollector(ctx, processCollector(ctx, page, tab));
    return {tab, ProcessesTexts::tr("Processes")};
}

}  // namespace telvix::ui
