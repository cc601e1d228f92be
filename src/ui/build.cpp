#include "ui/build.h"

#include <QApplication>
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

void makeHeaderControls(Controls& ui) {
    ui.led = named(new Lamp, "led");
    ui.statusLabel = named(new QLabel, "statusLabel");
    // Wide enough for every state as the label itself measures it (the text's advance can be a
    // pixel short of that), so the header does not shift when the state changes.
    int widest = 0;
    for (const char* state : {"IDLE", "RUNNING", "PAUSED"}) {
        ui.statusLabel->setText(QString::fromLatin1(state));
        widest = std::max(widest, ui.statusLabel->sizeHint().width());
    }
    ui.statusLabel->setMinimumWidth(widest);
    ui.snapCount = named(new QLabel(QStringLiteral("Snapshots: 0")), "snapCount");
    ui.startBtn = button("startBtn", "Start", true);
    ui.pauseBtn = button("pauseBtn", "Pause", false);
    ui.quitBtn = button("quitBtn", "Quit", true);
    ui.helpBtn = makeHelpButton(ui.window);
    ui.led->setAccessibleName(QStringLiteral("Status lamp"));
    ui.statusLabel->setAccessibleDescription(QStringLiteral("Monitoring state"));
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

// Every page scrolls, so the window can be made far smaller than the pages would like.
void addTab(QTabWidget* tabs, const Tab& tab) {
    QWidget* page = tab.page;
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
    tabs->setAccessibleName(QStringLiteral("Sections"));
    // A narrow window scrolls the tab bar instead of growing to hold every title.
    tabs->setUsesScrollButtons(true);
    addTab(tabs, systemTab(ctx));
    addTab(tabs, loggingTab(ctx));
    addTab(tabs, overviewTab(ctx));
    addTab(tabs, cpuTab(ctx));
    addTab(tabs, processesTab(ctx));
    addTab(tabs, memoryTab(ctx));
    addTab(tabs, networkTab(ctx));
    addTab(tabs, diskTab(ctx));
    addTab(tabs, sensorsTab(ctx));
    addTab(tabs, snapshotsTab(ctx));
    addTab(tabs, historyTab(ctx));
    addTab(tabs, settingsTab(ctx));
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
