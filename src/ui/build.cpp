#include "ui/build.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "theme/sith_theme.h"
#include "ui/accessibility.h"
#include "ui/dashboard.h"
#include "ui/export_actions.h"
#include "ui/fraction_bar.h"
#include "ui/graph_slot.h"
#include "ui/lamp.h"
#include "ui/logging_tab.h"
#include "ui/main_window.h"
#include "ui/session.h"
#include "ui/snapshot_store.h"
#include "ui/system_tab.h"
#include "ui/uniform_list_view.h"
#include "ui/window_context.h"

namespace telvix::ui {

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* boldLabel(const QString& content) {
    auto* label = new QLabel(content);
    label->setFont(theme::SithTheme().Font({.bold = true}));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* button(const char* name, const char* label, bool enabled) {
    auto* result = named(new QPushButton(text(label)), name);
    result->setEnabled(enabled);
    return result;
}

QCheckBox* checkBox(const char* name, const char* label, bool checked) {
    auto* result = named(new QCheckBox(text(label)), name);
    result->setChecked(checked);
    return result;
}

QScrollArea* verticalScroll(const char* name, int minWidth, int minHeight, QWidget* content) {
    auto* area = named(new QScrollArea, name);
    area->setMinimumSize(minWidth, minHeight);
    area->setWidgetResizable(true);
    // The editors and lists inside draw their own frame.
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

QPlainTextEdit* wrappingEditor(const char* name, const QString& content) {
    auto* editor = named(new QPlainTextEdit(content), name);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setWordWrapMode(QTextOption::WordWrap);
    return editor;
}

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return container;
}

// A page whose widgets sit at the top; the one given as fill takes the spare height.
QWidget* stack(std::initializer_list<QWidget*> widgets, QWidget* fill = nullptr) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget, widget == fill ? 1 : 0);
    }
    if (!fill) {
        layout->addStretch();
    }
    return page;
}

QWidget* systemPage(Controls& ui) {
    ui.sysTitle = named(boldLabel(text(AppTitle)), "sysTitle");
    ui.sysBuild = named(new QLabel(QStringLiteral("Version: ") + text(AppVersion) +
                                   QStringLiteral("   |   Build: ") + text(BuildInfo)),
                        "sysBuild");
    ui.useSudoCheck = checkBox("useSudoCheck", "Run profile with sudo (requires `sudo -v`)", false);
    ui.useSecurityCheck = checkBox(
        "useSecurityCheck", "Enable security introspection (ports, firewall, services)", false);
    ui.refreshProfileBtn = button("refreshProfileBtn", "Refresh Profile", true);
    ui.sysEntry = wrappingEditor("sysEntry", text(kInitialProfileText));
    // Tool output lines up in columns.
    ui.sysEntry->setFont(theme::SithTheme().Font({.monospace = true}));
    ui.sysScroll = verticalScroll("sysScroll", 700, 420, ui.sysEntry);
    auto* options = stack({ui.useSudoCheck, ui.useSecurityCheck, row({ui.refreshProfileBtn})});
    options->layout()->setContentsMargins(0, 0, 0, 0);
    return stack({ui.sysTitle, ui.sysBuild, separator(), options, separator(), ui.sysScroll},
                 ui.sysScroll);
}

QWidget* loggingPage(Controls& ui) {
    ui.schedStatusLabel = named(new QLabel(QStringLiteral("OFF")), "schedStatusLabel");
    ui.intervalEntry = named(new QLineEdit(QStringLiteral("60")), "intervalEntry");
    ui.stopAfterEntry = named(new QLineEdit, "stopAfterEntry");
    ui.runOnStartCheck = checkBox("runOnStartCheck", "Run snapshot immediately on start", true);
    ui.schedStartBtn = button("schedStartBtn", "Start Logging", true);
    ui.schedStopBtn = button("schedStopBtn", "Stop Logging", true);
    ui.schedLog = wrappingEditor("schedLog", QStringLiteral("Logging events will appear here.\n"));
    ui.schedScroll = verticalScroll("schedScroll", 700, 420, ui.schedLog);
    return stack({boldLabel(QStringLiteral("Snapshot Logging")), separator(),
                  new QLabel(QStringLiteral("Status:")), ui.schedStatusLabel, separator(),
                  new QLabel(QStringLiteral("Interval (seconds)")), ui.intervalEntry,
                  new QLabel(QStringLiteral("Stop after (seconds, optional)")), ui.stopAfterEntry,
                  ui.runOnStartCheck, row({ui.schedStartBtn, ui.schedStopBtn}), separator(),
                  new QLabel(QStringLiteral("System Log")), ui.schedScroll},
                 ui.schedScroll);
}

QWidget* cpuPage(Controls& ui) {
    ui.cpuBar = named(new FractionBar, "cpuBar");
    ui.cpuGraphBox = named(new GraphSlot, "cpuGraphBox");
    ui.perCoreToggle = checkBox("perCoreToggle", "Show Per-Core CPU", false);
    ui.perCoreBox = named(new QWidget, "perCoreBox");
    ui.perCoreLayout = new QVBoxLayout(ui.perCoreBox);
    ui.perCoreLayout->setContentsMargins(0, 0, 0, 0);
    ui.perCoreBox->hide();
    ui.cpuTab = verticalScroll("cpuTab", 720, 520,
                               stack({new QLabel(QStringLiteral("CPU")), ui.cpuBar,
                                      new QLabel(QStringLiteral("CPU History")), ui.cpuGraphBox,
                                      separator(), ui.perCoreToggle, ui.perCoreBox}));
    return ui.cpuTab;
}

QWidget* memoryPage(Controls& ui) {
    ui.ramBar = named(new FractionBar, "ramBar");
    ui.memGraphBox = named(new GraphSlot, "memGraphBox");
    return stack({new QLabel(QStringLiteral("Memory")), ui.ramBar,
                  new QLabel(QStringLiteral("Memory History")), ui.memGraphBox});
}

QWidget* networkPage(Controls& ui) {
    ui.netLabel = named(new QLabel(QStringLiteral("Net: 0 B/s down | 0 B/s up")), "netLabel");
    ui.netGraphBox = named(new GraphSlot, "netGraphBox");
    return stack({new QLabel(QStringLiteral("Network")), ui.netLabel,
                  new QLabel(QStringLiteral("Network History (down=red, up=cyan)")),
                  ui.netGraphBox});
}

QWidget* snapshotsPage(Controls& ui) {
    ui.snapBtn = button("snapBtn", "Snapshot", false);
    ui.exportJSONBtn = button("exportJSONBtn", "Export JSON", false);
    ui.exportCSVBtn = button("exportCSVBtn", "Export CSV", false);
    ui.exportHTMLBtn = button("exportHTMLBtn", "Export HTML", false);
    ui.bulkExportBtn = button("bulkExportBtn", "Export Selected...", true);
    ui.snapList = named(new UniformListView, "snapList");
    ui.snapListScroll = verticalScroll("snapListScroll", 700, 420, ui.snapList);
    return stack(
        {row({ui.snapBtn, ui.exportJSONBtn, ui.exportCSVBtn, ui.exportHTMLBtn, ui.bulkExportBtn}),
         separator(), ui.snapListScroll},
        ui.snapListScroll);
}

QWidget* settingsPage(Controls& ui) {
    ui.includeTextCheck =
        checkBox("includeTextCheck", "Include profile_text in snapshots (raw text)", true);
    ui.includeRawCheck =
        checkBox("includeRawCheck", "Include raw profiler dump inside profile JSON", false);
    ui.wrapCheck = checkBox("wrapCheck", "Wrap profiler text (word wrap)", true);
    ui.perCoreToggleSettings = checkBox("perCoreToggleSettings", "Show Per-Core CPU", false);
    return stack({boldLabel(QStringLiteral("Control Center")),
                  new QLabel(QStringLiteral("Snapshot + export toggles (affects JSON/CSV output)")),
                  separator(), ui.includeTextCheck, ui.includeRawCheck, separator(),
                  new QLabel(QStringLiteral("UI controls")), ui.wrapCheck,
                  ui.perCoreToggleSettings});
}

QTabWidget* makeTabs(Controls& ui) {
    auto* tabs = named(new QTabWidget, "tabs");
    tabs->setTabPosition(QTabWidget::North);
    // No framed pane: Fusion would fill it a shade lighter than the background.
    tabs->setDocumentMode(true);
    tabs->addTab(systemPage(ui), QStringLiteral("System"));
    tabs->addTab(loggingPage(ui), QStringLiteral("Logging"));
    tabs->addTab(cpuPage(ui), QStringLiteral("CPU"));
    tabs->addTab(memoryPage(ui), QStringLiteral("Memory"));
    tabs->addTab(networkPage(ui), QStringLiteral("Network"));
    tabs->addTab(snapshotsPage(ui), QStringLiteral("Snapshots"));
    tabs->addTab(settingsPage(ui), QStringLiteral("Settings"));
    tabs->setCurrentIndex(0);
    return tabs;
}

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

}  // namespace

QWidget* Build(QApplication& app) {
    auto* window = new MainWindow;
    WindowContext& ctx = window->context();
    Controls& ui = ctx.ui;
    window->setWindowTitle(text(AppTitle));

    makeHeaderControls(ui);
    ui.tabs = makeTabs(ui);

    attachSession(ctx, app);
    new Dashboard(ctx, window);
    attachPerCoreToggles(ctx);
    attachSystemTab(ctx);
    attachExportButtons(ctx);
    attachLoggingTab(ctx);

    setStatus(ctx, QStringLiteral("IDLE"));
    attachSnapshotTab(ctx);  // also shows the snapshot count

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(header(ui));
    layout->addWidget(ui.tabs, 1);
    nameControlsForAssistiveTools(ui);
    window->resize(820, 860);
    return window;
}

}  // namespace telvix::ui
