#include "ui/build.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "common/app_info.h"
#include "ui/dashboard.h"
#include "ui/main_window.h"
#include "ui/quit_flow.h"
#include "ui/session.h"
#include "ui/shortcuts.h"
#include "ui/shortcuts_dialog.h"
#include "ui/snapshot_store.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/tabs/disk_tab.h"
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
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {

namespace {

struct Header {
    Q_DECLARE_TR_FUNCTIONS(Header)
};

void makeHeaderControls(Controls& ui) {
    ui.led = named(new Lamp, "led");
    ui.statusLabel = named(new QLabel, "statusLabel");
    // Wide enough for every state as the label itself measures it (the text's advance can be a
    // pixel short of that), so the header does not shift when the state changes.
    int widest = 0;
    for (const char16_t* state : {u"IDLE", u"RUNNING", u"PAUSED"}) {
        ui.statusLabel->setText(statusText(state));
        widest = std::max(widest, ui.statusLabel->sizeHint().width());
    }
    ui.statusLabel->setMinimumWidth(widest);
    ui.snapCount = named(new QLabel, "snapCount");
    ui.startBtn = button("startBtn", Header::tr("Start"), true);
    ui.pauseBtn = button("pauseBtn", Header::tr("Pause"), false);
    ui.quitBtn = button("quitBtn", Header::tr("Quit"), true);
    ui.helpBtn = makeHelpButton(ui.window);
    ui.led->setAccessibleName(Header::tr("Status lamp"));
    ui.statusLabel->setAccessibleDescription(Header::tr("Monitoring state"));
}

// Spaces between the header's parts, which give way first when the window is narrow.
QLabel* spacer(const char* spaces) {
    auto* label = new QLabel(QString::fromLatin1(spaces));
    label->setMinimumWidth(1);
    return label;
}

QWidget* header(Controls& ui) {
    auto* result = named(new QWidget, "header");
    auto* layout = new QHBoxLayout(result);
    const std::initializer_list<QWidget*> widgets = {
        ui.led,
        spacer("  "),
        ui.statusLabel,
        new QLabel(QStringLiteral("   ") + text(AppTitle)),
        spacer("    "),
        ui.snapCount,
        spacer("        "),
        ui.startBtn,
        ui.pauseBtn,
        ui.quitBtn};
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return result;
}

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
    tabs->addTab(page, tab.title);
}

// Tabs that set controls of other tabs come after them.
QTabWidget* makeTabs(WindowContext& ctx) {
    auto* tabs = named(new QTabWidget, "tabs");
    tabs->setTabPosition(QTabWidget::North);
    // No framed pane: Fusion would fill it a shade lighter than the background.
    tabs->setDocumentMode(true);
    tabs->setAccessibleName(Header::tr("Sections"));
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
    addTab(tabs, snapshotsTab(ctx), "snapshotsTab");
    addTab(tabs, historyTab(ctx), "historyTab");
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

    makeHeaderControls(ui);
    refreshSnapCount(ctx);
    ui.dashboard = new Dashboard(ctx, window);
    ui.tabs = makeTabs(ctx);
    // Beside the tab titles, where it moves none of the header's parts.
    ui.tabs->setCornerWidget(ui.helpBtn, Qt::TopRightCorner);
    attachHistory(ctx);
    attachSession(ctx);
    attachQuit(ctx, app);
    attachTheme(ctx, app);
    attachShortcuts(ctx);
    setStatus(ctx, QStringLiteral("IDLE"));

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(header(ui));
    layout->addWidget(ui.tabs, 1);
    window->setMinimumSize(kMinimumWindowSize);
    window->resize(kWindowSize.boundedTo(window->screen()->availableGeometry().size()));
    return window;
}

}  // namespace telvix::ui
