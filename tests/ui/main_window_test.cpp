#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include "built_window.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(MainWindow, IsTitledSizedAndNotShown) {
    BuiltWindow w;
    EXPECT_EQ(w.widget->windowTitle(), q("Telvix 2.0"));
    EXPECT_EQ(w.widget->size(), QSize(820, 860));
    EXPECT_FALSE(w.widget->isVisible());
}

TEST(MainWindow, HeaderReadsLeftToRight) {
    BuiltWindow w;
    auto* header = w.find<QWidget>("header");
    ASSERT_NE(header, nullptr);
    auto* layout = qobject_cast<QHBoxLayout*>(header->layout());
    ASSERT_NE(layout, nullptr);
    // Each entry is an object name, or a label's text for the unnamed spacers and title.
    const char* expected[] = {"led",       "  ",       "statusLabel", "   Telvix 2.0", "    ",
                              "snapCount", "        ", "startBtn",    "pauseBtn",      "quitBtn"};
    int widgetIndex = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget) {
            continue;
        }
        ASSERT_LT(widgetIndex, static_cast<int>(std::size(expected)));
        const QString want = q(expected[widgetIndex++]);
        auto* label = qobject_cast<QLabel*>(widget);
        const QString got =
            widget->objectName().isEmpty() && label ? label->text() : widget->objectName();
        EXPECT_EQ(got, want) << "header position " << widgetIndex - 1;
    }
    EXPECT_EQ(widgetIndex, static_cast<int>(std::size(expected)));
}

TEST(MainWindow, StartsIdleWithAGreyLamp) {
    BuiltWindow w;
    EXPECT_EQ(w.find<QLabel>("statusLabel")->text(), q("IDLE"));
    EXPECT_EQ(w.find<Lamp>("led")->color(), QColor(160, 160, 160, 255));
    EXPECT_EQ(w.find<Lamp>("led")->size(), QSize(12, 12));
    EXPECT_EQ(w.find<QLabel>("snapCount")->text(), q("Snapshots: 0"));
}

TEST(MainWindow, TabsInOrderSystemFirst) {
    BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    ASSERT_NE(tabs, nullptr);
    const char* titles[] = {"System",  "Logging",   "CPU",     "Memory",
                            "Network", "Snapshots", "History", "Settings"};
    ASSERT_EQ(tabs->count(), static_cast<int>(std::size(titles)));
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->tabText(i), q(titles[i]));
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
}

TEST(MainWindow, EveryControlSitsInItsTab) {
    BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    const struct {
        int tab;
        std::vector<const char*> names;
    } cases[] = {
        {0,
         {"sysTitle", "sysBuild", "useSudoCheck", "useSecurityCheck", "refreshProfileBtn",
          "sysScroll", "sysEntry"}},
        {1,
         {"schedStatusLabel", "intervalEntry", "stopAfterEntry", "runOnStartCheck", "schedStartBtn",
          "schedStopBtn", "schedScroll", "schedLog"}},
        {2, {"cpuBar", "cpuGraphBox", "perCoreToggle", "perCoreBox"}},
        {3, {"ramBar", "memGraphBox"}},
        {4, {"netLabel", "netGraphBox"}},
        {5,
         {"snapBtn", "exportJSONBtn", "exportCSVBtn", "exportHTMLBtn", "bulkExportBtn",
          "snapListScroll", "snapList"}},
        {6,
         {"historyStatus", "historyRange", "historyCsvResolution", "historyExportRangeBtn",
          "historyCpuGraph", "historyMemGraph", "historyNetGraph", "historyDiskGraph",
          "historySnapList", "historyExportJSONBtn", "historyExportCSVBtn",
          "historyExportHTMLBtn"}},
        {7,
         {"includeTextCheck", "includeRawCheck", "wrapCheck", "perCoreToggleSettings",
          "recordHistoryCheck", "rawRetentionSpin", "minuteRetentionSpin", "historySizeLabel",
          "clearHistoryBtn"}},
    };
    for (const auto& c : cases) {
        for (const char* name : c.names) {
            EXPECT_NE(testing::find<QWidget>(tabs->widget(c.tab), name), nullptr)
                << name << " in tab " << c.tab;
        }
    }
    EXPECT_EQ(tabs->widget(2)->objectName(), q("cpuTab"));
    EXPECT_EQ(tabs->widget(6)->objectName(), q("historyTab"));
}

TEST(MainWindow, ButtonsTextsAndEnabledStates) {
    BuiltWindow w;
    const struct {
        const char* name;
        const char* text;
        bool enabled;
    } cases[] = {
        {"startBtn", "Start", true},
        {"pauseBtn", "Pause", false},
        {"quitBtn", "Quit", true},
        {"refreshProfileBtn", "Refresh Profile", true},
        {"schedStartBtn", "Start Logging", true},
        {"schedStopBtn", "Stop Logging", true},
        {"snapBtn", "Snapshot", false},
        {"exportJSONBtn", "Export JSON", false},
        {"exportCSVBtn", "Export CSV", false},
        {"exportHTMLBtn", "Export HTML", false},
        {"bulkExportBtn", "Export Selected...", true},
    };
    for (const auto& c : cases) {
        auto* button = w.find<QPushButton>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), q(c.text)) << c.name;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.name;
    }
}

TEST(MainWindow, CheckBoxesTextsAndStates) {
    BuiltWindow w;
    const struct {
        const char* name;
        const char* text;
        bool checked;
    } cases[] = {
        {"useSudoCheck", "Run profile with sudo (requires `sudo -v`)", false},
        {"useSecurityCheck", "Enable security introspection (ports, firewall, services)", false},
        {"runOnStartCheck", "Run snapshot immediately on start", true},
        {"perCoreToggle", "Show Per-Core CPU", false},
        {"includeTextCheck", "Include profile_text in snapshots (raw text)", true},
        {"includeRawCheck", "Include raw profiler dump inside profile JSON", false},
        {"wrapCheck", "Wrap profiler text (word wrap)", true},
        {"perCoreToggleSettings", "Show Per-Core CPU", false},
    };
    for (const auto& c : cases) {
        auto* box = w.find<QCheckBox>(c.name);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->text(), q(c.text)) << c.name;
        EXPECT_EQ(box->isChecked(), c.checked) << c.name;
        EXPECT_TRUE(box->isEnabled()) << c.name;
    }
}

TEST(MainWindow, LabelsAndEntriesHoldTheirInitialTexts) {
    BuiltWindow w;
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"sysTitle", "Telvix 2.0"},
        {"sysBuild", "Version: 2.1.3   |   Build: Developer"},
        {"schedStatusLabel", "OFF"},
        {"netLabel", "Net: 0 B/s down | 0 B/s up"},
    };
    for (const auto& c : labels) {
        auto* label = w.find<QLabel>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), q(c.text)) << c.name;
    }
    EXPECT_TRUE(w.find<QLabel>("sysTitle")->font().bold());
    EXPECT_EQ(w.find<QLineEdit>("intervalEntry")->text(), q("60"));
    EXPECT_EQ(w.find<QLineEdit>("stopAfterEntry")->text(), QString());

    const struct {
        const char* name;
        const char* text;
    } editors[] = {
        {"sysEntry", "(press Refresh to collect profile)"},
        {"schedLog", "Logging events will appear here.\n"},
    };
    for (const auto& c : editors) {
        auto* editor = w.find<QPlainTextEdit>(c.name);
        ASSERT_NE(editor, nullptr) << c.name;
        EXPECT_EQ(editor->toPlainText(), q(c.text)) << c.name;
        EXPECT_FALSE(editor->isReadOnly()) << c.name;
        EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth) << c.name;
        EXPECT_TRUE(editor->placeholderText().isEmpty()) << c.name;
    }
}

TEST(MainWindow, ScrollAreasWrapTheirContentAtMinimumSizes) {
    BuiltWindow w;
    const struct {
        const char* name;
        const char* content;
        QSize minimum;
    } cases[] = {
        {"sysScroll", "sysEntry", {700, 420}},
        {"schedScroll", "schedLog", {700, 420}},
        {"cpuTab", nullptr, {720, 520}},
        {"snapListScroll", "snapList", {700, 420}},
    };
    for (const auto& c : cases) {
        auto* area = w.find<QScrollArea>(c.name);
        ASSERT_NE(area, nullptr) << c.name;
        EXPECT_EQ(area->minimumSize(), c.minimum) << c.name;
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << c.name;
        if (c.content) {
            EXPECT_EQ(area->widget()->objectName(), q(c.content)) << c.name;
        }
    }
    EXPECT_NE(qobject_cast<QListView*>(w.find<QWidget>("snapList")), nullptr);
}

TEST(MainWindow, DashboardStartsEmpty) {
    BuiltWindow w;
    for (const char* name : {"cpuBar", "ramBar"}) {
        auto* bar = w.find<FractionBar>(name);
        ASSERT_NE(bar, nullptr) << name;
        EXPECT_EQ(bar->fraction(), 0) << name;
        EXPECT_EQ(bar->text(), q("0%")) << name;
    }
    for (const char* name : {"cpuGraphBox", "memGraphBox", "netGraphBox"}) {
        auto* slot = w.find<GraphSlot>(name);
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_EQ(slot->minimumSize(), QSize(620, 120)) << name;
        EXPECT_TRUE(slot->drawing().segments.empty()) << name;
    }
    auto* perCoreBox = w.find<QWidget>("perCoreBox");
    EXPECT_TRUE(perCoreBox->isHidden());
    EXPECT_EQ(perCoreBox->findChildren<QLabel*>().size(), 0);
}

TEST(MainWindow, ControlsStructNamesMatchTheWidgets) {
    BuiltWindow w;
    const Controls& ui = w.ctx.ui;
    const std::pair<QWidget*, const char*> cases[] = {
        {ui.led, "led"},
        {ui.statusLabel, "statusLabel"},
        {ui.snapCount, "snapCount"},
        {ui.startBtn, "startBtn"},
        {ui.pauseBtn, "pauseBtn"},
        {ui.quitBtn, "quitBtn"},
        {ui.tabs, "tabs"},
        {ui.sysTitle, "sysTitle"},
        {ui.sysBuild, "sysBuild"},
        {ui.useSudoCheck, "useSudoCheck"},
        {ui.useSecurityCheck, "useSecurityCheck"},
        {ui.refreshProfileBtn, "refreshProfileBtn"},
        {ui.sysScroll, "sysScroll"},
        {ui.sysEntry, "sysEntry"},
        {ui.schedStatusLabel, "schedStatusLabel"},
        {ui.intervalEntry, "intervalEntry"},
        {ui.stopAfterEntry, "stopAfterEntry"},
        {ui.runOnStartCheck, "runOnStartCheck"},
        {ui.schedStartBtn, "schedStartBtn"},
        {ui.schedStopBtn, "schedStopBtn"},
        {ui.schedScroll, "schedScroll"},
        {ui.schedLog, "schedLog"},
        {ui.cpuTab, "cpuTab"},
        {ui.cpuBar, "cpuBar"},
        {ui.cpuGraphBox, "cpuGraphBox"},
        {ui.perCoreToggle, "perCoreToggle"},
        {ui.perCoreBox, "perCoreBox"},
        {ui.ramBar, "ramBar"},
        {ui.memGraphBox, "memGraphBox"},
        {ui.netLabel, "netLabel"},
        {ui.netGraphBox, "netGraphBox"},
        {ui.snapBtn, "snapBtn"},
        {ui.exportJSONBtn, "exportJSONBtn"},
        {ui.exportCSVBtn, "exportCSVBtn"},
        {ui.exportHTMLBtn, "exportHTMLBtn"},
        {ui.bulkExportBtn, "bulkExportBtn"},
        {ui.snapListScroll, "snapListScroll"},
        {ui.snapList, "snapList"},
        {ui.includeTextCheck, "includeTextCheck"},
        {ui.includeRawCheck, "includeRawCheck"},
        {ui.wrapCheck, "wrapCheck"},
        {ui.perCoreToggleSettings, "perCoreToggleSettings"},
    };
    for (const auto& [widget, name] : cases) {
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->objectName(), q(name));
        EXPECT_EQ(w.find<QWidget>(name), widget) << name;
    }
    EXPECT_EQ(ui.window, w.widget.get());
    EXPECT_EQ(ui.perCoreLayout, ui.perCoreBox->layout());
}

}  // namespace
}  // namespace telvix::ui
