#include "ui/tabs/processes_tab.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <chrono>
#include <memory>
#include <mutex>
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

// What the page shows, handed from the GUI thread to the collector's.
class SharedFocus {
public:
    void set(process::ReadFocus focus) {
        const std::lock_guard lock(m_mutex);
        m_focus = std::move(focus);
    }
    process::ReadFocus get() const {
        const std::lock_guard lock(m_mutex);
        return m_focus;
    }

private:
    mutable std::mutex m_mutex;
    process::ReadFocus m_focus;
};

// Reads the processes at once and then every period, each list posted to the page; never
// waits for the GUI thread. The reader lives as long as one showing of the tab, so a hidden
// tab keeps neither its entries nor its open files.
SessionCollector processCollector(WindowContext& ctx, ProcessPage* page, QWidget* tab) {
    QPointer<ProcessPage> target(page);
    auto focus = std::make_shared<SharedFocus>();
    focus->set(page->focus());
    QObject::connect(page, &ProcessPage::focusChanged, page,
                     [focus](const process::ReadFocus& wanted) { focus->set(wanted); });
    common::Collector collector{
        kRefreshPeriod,
        [&ctx, target, focus](std::stop_token stop, std::chrono::nanoseconds period) {
            process::ProcessReader reader(kProcRoot);
            common::Ticker ticker(period);
            do {
                reader.setFocus(focus->get());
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
