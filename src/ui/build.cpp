#include "ui/build.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "common/app_info.h"
#include "ui/dashboard.h"
#include "ui/main_window.h"
#include "ui/session.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/tabs/history_tab.h"
#include "ui/tabs/logging_tab.h"
#include "ui/tabs/memory_tab.h"
#include "ui/tabs/network_tab.h"
#include "ui/tabs/settings_tab.h"
#include "ui/tabs/snapshots_tab.h"
#include "ui/tabs/system_tab.h"
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {

namespace {

void makeHeaderControls(Controls& ui) {
    ui.led = named(new Lamp, "led");
    ui.statusLabel = named(new QLabel, "statusLabel");
    // Wide enough for the longest state, so the header does not shift when it changes.
    ui.statusLabel->setMinimumWidth(
        ui.statusLabel->fontMetrics().horizontalAdvance(QStringLiteral("RUNNING")));
    ui.snapCount = named(new QLabel(QStringLiteral("Snapshots: 0")), "snapCount");
    ui.startBtn = button("startBtn", "Start", true);
    ui.pauseBtn = button("pauseBtn", "Pause", false);
    ui.quitBtn = button("quitBtn", "Quit", true);
    ui.led->setAccessibleName(QStringLiteral("Status lamp"));
    ui.statusLabel->setAccessibleDescription(QStringLiteral("Monitoring state"));
}

QWidget* header(Controls& ui) {
    auto* result = named(new QWidget, "header");
    auto* layout = new QHBoxLayout(result);
    const std::initializer_list<QWidget*> widgets = {
        ui.led,
        new QLabel(QStringLiteral("  ")),
        ui.statusLabel,
        new QLabel(QStringLiteral("   ") + text(AppTitle)),
        new QLabel(QStringLiteral("    ")),
        ui.snapCount,
        new QLabel(QStringLiteral("        ")),
        ui.startBtn,
        ui.pauseBtn,
        ui.quitBtn};
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return result;
}

void addTab(QTabWidget* tabs, const Tab& tab) {
    tabs->addTab(tab.page, tab.title);
}

// Tabs that set controls of other tabs come after them.
QTabWidget* makeTabs(WindowContext& ctx) {
    auto* tabs = named(new QTabWidget, "tabs");
    tabs->setTabPosition(QTabWidget::North);
    // No framed pane: Fusion would fill it a shade lighter than the background.
    tabs->setDocumentMode(true);
    tabs->setAccessibleName(QStringLiteral("Sections"));
    addTab(tabs, systemTab(ctx));
    addTab(tabs, loggingTab(ctx));
    addTab(tabs, cpuTab(ctx));
    addTab(tabs, memoryTab(ctx));
    addTab(tabs, networkTab(ctx));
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
    attachHistory(ctx);
    attachSession(ctx, app);
    setStatus(ctx, QStringLiteral("IDLE"));

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(header(ui));
    layout->addWidget(ui.tabs, 1);
    window->resize(820, 860);
    return window;
}

}  // namespace telvix::ui
