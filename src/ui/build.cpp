#include "ui/build.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/app_info.h"
#include "ui/dashboard.h"
#include "ui/header.h"
#include "ui/main_window.h"
#include "ui/quit_flow.h"
#include "ui/session.h"
#include "ui/shortcuts.h"
#include "ui/shortcuts_dialog.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/tabs/disk_tab.h"
#include "ui/tabs/fleet_tab.h"
#include "ui/tabs/gpu_tab.h"
#include "ui/tabs/history_tab.h"
#include "ui/tabs/logging_tab.h"
#include "ui/tabs/memory_tab.h"
#include "ui/tabs/network_tab.h"
#include "ui/tabs/overview_tab.h"
#include "ui/tabs/processes_tab.h"
#include "ui/tabs/sensors_tab.h"
#include "ui/tabs/settings_tab.h"
#include "ui/tabs/snapshots_tab.h"
#include "ui/tabs/system_tab.h"
#include "ui/theme_switch.h"
#include "ui/window_context.h"

namespace telvix::ui {

namespace {

struct Window {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

// Every page scrolls, so the window can be made far smaller than the pages would like. The
// settings know a page by its object name, as its title follows the language.
void addTab(QTabWidget* tabs, const Tab& tab, const char* name) {
    QWidget* page = tab.page;
    if (page->objectName().isEmpty()) {
        page->setObjectName(QString::fromLatin1(name));
        page->setAccessibleName(tab.title);
    }
    if (!qobject_cast<QScrollArea*>(page)) {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(page);
        page = area;
    }
    tabs->setTabVisible(tabs->addTab(page, tab.title), tab.shown);
}

// Tabs that set controls of other tabs come after them.
// The tab widget is shared before the pages are made, so that they can follow the current tab.
QTabWidget* makeTabs(WindowContext& ctx) {
    auto* tabs = named(new QTabWidget, "tabs");
    ctx.ui.tabs = tabs;
    tabs->setTabPosition(QTabWidget::North);
    // No framed pane: Fusion would fill it a shade lighter than the background.
    tabs->setDocumentMode(true);
    tabs->setAccessibleName(Window::tr("Sections"));
    // A narrow window scrolls the tab bar instead of growing to hold every title.
    tabs->setUsesScrollButtons(true);
    addTab(tabs, systemTab(ctx), "systemTab");
    addTab(tabs, loggingTab(ctx), "loggingTab");
    addTab(tabs, overviewTab(ctx), "overviewTab");
    addTab(tabs, cpuTab(ctx), "cpuTab");
    addTab(tabs, processesTab(ctx), "procTab");
    addTab(tabs, memoryTab(ctx), "memoryTab");
    addTab(tabs, networkTab(ctx), "networkTab");
    addTab(tabs, diskTab(ctx), "diskTab");
    addTab(tabs, sensorsTab(ctx), "sensorsTab");
    addTab(tabs, gpuTab(ctx), "gpuTab");
    addTab(tabs, snapshotsTab(ctx), "snapshotsTab");
    addTab(tabs, historyTab(ctx), "historyTab");
    addTab(tabs, fleetTab(ctx), "fleetTab");
    addTab(tabs, settingsTab(ctx), "settingsTab");
    tabs->setCurrentIndex(0);
    return tabs;
}

}  // namespace

QWidget* Build(QApplication& app) {
    auto* window = new MainWindow;
    WindowContext& ctx = window->context();
    Controls& ui = ctx.ui;
    window->setWindowTitle(text(AppTitle));

    ui.dashboard = new Dashboard(ctx, window);
    QWidget* header = makeHeader(ctx, app);
    makeTabs(ctx);
    // Beside the tab titles, where it moves none of the header's parts.
    ui.tabs->setCornerWidget(makeHelpButton(window), Qt::TopRightCorner);
    attachFleet(ctx);
    attachSession(ctx);
    attachQuit(ctx, app);
    attachTheme(ctx, app);
    attachShortcuts(ctx);
    ctx.shared.setStatus(QStringLiteral("IDLE"));

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(header);
    layout->addWidget(ui.tabs, 1);
    window->setMinimumSize(kMinimumWindowSize);
    window->resize(kWindowSize.boundedTo(window->screen()->availableGeometry().size()));
    return window;
}

}  // namespace telvix::ui
