/*
 * Builds the main window and checks its state before any use: title, size, tab order, control
 * names and kinds, texts, and which controls are enabled or ticked. Each test makes its own
 * window, so no change leaks into the next, and finds widgets by object name. One table of
 * controls per tab serves both the placement test and the small-window test. Two tests also show
 * the window and process events before measuring, because layouts settle only then.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

#include "app_font.h"
#include "built_window.h"
#include "ui/session.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::AppFont;
using testing::BuiltWindow;

// Lets the tables hold plain literals while the comparisons are made between QStrings.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(MainWindow, IsTitledSizedToItsScreenAndNotShown) {
    BuiltWindow w;
    EXPECT_EQ(w.widget->windowTitle(), q("Telvix 2.0"));
    const QSize available = w.widget->screen()->availableGeometry().size();
    // boundedTo takes the smaller value of each dimension separately: with 1280 by 720 available
    // the window is expected at 820 by 720.
    EXPECT_EQ(w.widget->size(), QSize(820, 860).boundedTo(available));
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
    // Counts widgets only, while i also counts layout items that hold none, so the two can drift
    // apart.
    int widgetIndex = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget) {
            continue;
        }
        // Stops before reading past the table when the header has extra widgets; the check after
        // the loop catches missing ones.
        ASSERT_LT(widgetIndex, static_cast<int>(std::size(expected)));
        const QString want = q(expected[widgetIndex++]);
        auto* label = qobject_cast<QLabel*>(widget);
        // A named label is known by its name, so its current text does not matter here; only an
        // unnamed label is compared by text.
        const QString got =
            widget->objectName().isEmpty() && label ? label->text() : widget->objectName();
        EXPECT_EQ(got, want) << "header position " << widgetIndex - 1;
    }
    EXPECT_EQ(widgetIndex, static_cast<int>(std::size(expected)));
}

// At sizes where a text's advance falls a pixel short of the width its label asks for.
TEST(MainWindow, TheHeaderStaysPutWhateverTheState) {
    for (const int pixels : {10, 11, 12, 14}) {
        SCOPED_TRACE(pixels);
        // Must come before the window, so that the window is built under this font, and is
        // destroyed after it.
        const AppFont font(pixels);
        BuiltWindow w;
        w.widget->show();
        auto* header = w.find<QWidget>("header");
        // Setting a text only posts a layout request. Processing events first makes the rectangles
        // show the new layout and not the old one.
        const auto places = [&] {
            QCoreApplication::processEvents();
            std::vector<QRect> rects;
            for (const QWidget* child :
                 header->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                rects.push_back(child->geometry());
            }
            return rects;
        };
        const std::vector<QRect> idle = places();
        // Ends on IDLE, so the way back to the first state is checked as well as the way out of
        // it.
        for (const char* state : {"RUNNING", "PAUSED", "IDLE"}) {
            w.ctx.shared.setStatus(q(state));
            EXPECT_EQ(places(), idle) << state;
        }
    }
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
    // The GPU tab's title shows only where a GPU is.
    const char* titles[] = {"System",    "Logging", "Overview", "CPU",     "Processes",
                            "Memory",    "Network", "Disks",    "Sensors", "GPU",
                            "Snapshots", "History", "Fleet",    "Settings"};
    // Fatal, because the loop below indexes titles by the tab count. The positions checked here
    // are also those that kControlsOfTabs relies on.
    ASSERT_EQ(tabs->count(), static_cast<int>(std::size(titles)));
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->tabText(i), q(titles[i]));
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
}

// The tab is a zero-based position in the tab widget, so inserting or moving a tab means
// renumbering the entries after it.
struct ControlsOfTab {
    int tab;
    std::vector<const char*> names;
};

// Index 12, the Fleet tab, has no entry, so the tests that walk this table pass over it.
const ControlsOfTab kControlsOfTabs[] = {
    {0,
     {"sysTitle", "sysBuild", "useSudoCheck", "useSecurityCheck", "refreshProfileBtn", "sysScroll",
      "sysEntry"}},
    {1,
     {"schedStatusLabel", "intervalEntry", "stopAfterEntry", "runOnStartCheck", "schedStartBtn",
      "schedStopBtn", "schedScroll", "schedLog"}},
    {2,
     {"overviewCpuGraph", "overviewMemGraph", "overviewNetGraph", "overviewDiskGraph",
      "overviewSwapLabel", "overviewTempLabel", "overviewPressureLabel", "overviewProcTable"}},
    {3, {"cpuBar", "cpuGraphBox", "perCoreToggle", "perCoreBox"}},
    {4, {"procFilter", "procView", "procEndBtn", "procKillBtn"}},
    {5, {"ramBar", "memGraphBox", "memDetailLabel", "swapBar"}},
    {6, {"netLabel", "netGraphBox", "netIfaceTable"}},
    {7, {"diskLabel", "diskGraphBox", "diskTable", "fsTable"}},
    {8, {"sensorTable", "sensorNoneLabel", "tempGraphBox"}},
    {9, {"gpuNoneLabel", "gpuProcessTable"}},
    {10,
     {"snapBtn", "exportJSONBtn", "exportCSVBtn", "exportHTMLBtn", "bulkExportBtn",
      "snapListScroll", "snapList"}},
    {11,
     {"historyStatus", "historyRange", "historyCsvResolution", "historyExportRangeBtn",
      "historyCpuGraph", "historyMemGraph", "historyNetGraph", "historyDiskGraph",
      "historySnapList", "historyExportJSONBtn", "historyExportCSVBtn", "historyExportHTMLBtn"}},
    {13,
     {"includeTextCheck", "includeRawCheck", "wrapCheck", "perCoreToggleSettings",
      "startOnOpenCheck", "recordHistoryCheck", "rawRetentionSpin", "minuteRetentionSpin",
      "snapshotRetentionSpin", "historySizeLabel", "clearHistoryBtn"}},
};

TEST(MainWindow, EveryControlSitsInItsTab) {
    BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    for (const auto& c : kControlsOfTabs) {
        for (const char* name : c.names) {
            // Searches below the tab's own page and not the whole window, so a control that sits
            // in another tab fails.
            EXPECT_NE(testing::find<QWidget>(tabs->widget(c.tab), name), nullptr)
                << name << " in tab " << c.tab;
        }
    }
    EXPECT_EQ(tabs->widget(3)->objectName(), q("cpuTab"));
    EXPECT_EQ(tabs->widget(4)->objectName(), q("procTab"));
    EXPECT_EQ(tabs->widget(7)->objectName(), q("diskTab"));
    EXPECT_EQ(tabs->widget(8)->objectName(), q("sensorsTab"));
    EXPECT_EQ(tabs->widget(9)->objectName(), q("gpuTab"));
    EXPECT_EQ(tabs->widget(11)->objectName(), q("historyTab"));
}

// A plain function, so a failed ASSERT leaves only this call and the caller goes on to its next
// text size. gtest needs it to return void for that.
void expectUsableAt640By480() {
    BuiltWindow w;
    EXPECT_EQ(w.widget->minimumSize(), QSize(640, 480));
    // An explicit minimum size overrides what the layout asks for, so 640 by 480 could be allowed
    // and still squeeze the content. The hint tells what the layout really needs.
    const QSize needed = w.widget->minimumSizeHint();
    EXPECT_TRUE(needed.width() <= 640 && needed.height() <= 480)
        << needed.width() << "x" << needed.height();
    w.widget->show();
    w.widget->resize(640, 480);
    QCoreApplication::processEvents();
    // The measurements below mean nothing at another size, so the test gives up if the resize was
    // not granted in full.
    ASSERT_EQ(w.widget->size(), QSize(640, 480));
    // Only the spaces between them give way in the header.
    for (const char* name : {"statusLabel", "snapCount", "startBtn", "pauseBtn", "quitBtn"}) {
        const QWidget* control = w.find<QWidget>(name);
        // The hint is what the control needs for its content, and minimumWidth below is any floor
        // set on it explicitly; the width must respect both.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        EXPECT_GE(control->width(), control->minimumWidth()) << name;
    }
    auto* tabs = w.find<QTabWidget>("tabs");
    for (const ControlsOfTab& c : kControlsOfTabs) {
        // A tab widget shows just its current page, so each page is brought to the front and laid
        // out before it is measured.
        tabs->setCurrentIndex(c.tab);
        QCoreApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(tabs->currentWidget());
        ASSERT_NE(area, nullptr) << "tab " << c.tab;
        // Content wider than the viewport would be cut off, or need sideways scrolling.
        EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "tab " << c.tab;
        for (const char* name : c.names) {
            auto* control = testing::find<QWidget>(area, name);
            ASSERT_NE(control, nullptr) << name;
            // isHidden is true only for a widget that is itself hidden, not for one whose parent
            // is. A control inside some other hidden box is therefore still measured, and fails if
            // it has no place.
            if (control->isHidden()) {
                continue;  // the per-core rows until ticked
            }
            area->ensureWidgetVisible(control, 0, 0);
            QCoreApplication::processEvents();
            // Maps the control's corner into viewport coordinates after scrolling. Overlap is
            // enough, because a control may be taller than the viewport: one 420 high placed at y
            // = -50 still counts as reached.
            const QRect shown(control->mapTo(area->viewport(), QPoint()), control->size());
            EXPECT_TRUE(area->viewport()->rect().intersects(shown)) << name;
            EXPECT_GT(control->width(), 0) << name;
            EXPECT_GT(control->height(), 0) << name;
        }
    }
}

// At 640 by 480 every page scrolls to each of its controls, and none needs sideways scrolling;
// in the theme's text size and a size larger.
TEST(MainWindow, ShrinksTo640By480WithEveryTabUsable) {
    for (const int pixels : {14, 16}) {
        SCOPED_TRACE(pixels);
        // Set before the window is built inside the call, so its size hints are worked out with
        // this font.
        const AppFont font(pixels);
        expectUsableAt640By480();
    }
}

TEST(MainWindow, ButtonsTextsAndEnabledStates) {
    BuiltWindow w;
    // Before any monitoring, the snapshot button and the three single exports are off, while the
    // export of selected snapshots is on. Start and Pause begin in opposite states.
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
        // Fatal, since the lines below dereference the pointer; one missing button ends the test
        // and leaves the later rows unchecked.
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), q(c.text)) << c.name;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.name;
    }
}

TEST(MainWindow, CheckBoxesTextsAndStates) {
    BuiltWindow w;
    // The per-core box appears twice, in the CPU tab and in the settings, and both copies must
    // open with the same text and state.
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
        // Off, so the window opens IDLE unless the user asks otherwise.
        {"startOnOpenCheck", "Start monitoring when Telvix opens", false},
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
    // Empty means no stop-after value; the scheduler form accepts a blank here but not in the
    // interval field.
    EXPECT_EQ(w.find<QLineEdit>("stopAfterEntry")->text(), QString());

    // The schedLog text is also held as kInitialLog in the logging tab's tests, so the two have to
    // change together.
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
        // Both editors accept typing, so their text can come from the user as well as from the
        // program.
        EXPECT_FALSE(editor->isReadOnly()) << c.name;
        EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth) << c.name;
        // With no placeholder, the opening text is real content that toPlainText returns.
        EXPECT_TRUE(editor->placeholderText().isEmpty()) << c.name;
    }
}

TEST(MainWindow, ScrollAreasWrapTheirContentAskingForTheirSizes) {
    BuiltWindow w;
    // A null content skips the name check, as for cpuTab, where the area itself carries the name
    // and not the widget inside it.
    const struct {
        const char* name;
        const char* content;
        QSize size;
    } cases[] = {
        {"sysScroll", "sysEntry", {700, 420}},
        {"schedScroll", "schedLog", {700, 420}},
        {"cpuTab", nullptr, {720, 520}},
        {"snapListScroll", "snapList", {700, 420}},
    };
    for (const auto& c : cases) {
        auto* area = w.find<QScrollArea>(c.name);
        ASSERT_NE(area, nullptr) << c.name;
        // The size hint is what the area would like, and the minimum hint how far a layout may
        // shrink it. Both matter: without a low minimum, a 420-pixel-high area could keep the
        // window from reaching its smallest size.
        EXPECT_EQ(area->sizeHint(), c.size) << c.name;
        // Smaller windows shrink them, down to a few lines.
        EXPECT_LE(area->minimumSizeHint().width(), 320) << c.name;
        EXPECT_LE(area->minimumSizeHint().height(), 120) << c.name;
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << c.name;
        if (c.content) {
            EXPECT_EQ(area->widget()->objectName(), q(c.content)) << c.name;
        }
    }
    // Found as a plain widget and then cast, so a list of another class fails here.
    EXPECT_NE(qobject_cast<QListView*>(w.find<QWidget>("snapList")), nullptr);
}

TEST(MainWindow, DashboardStartsEmpty) {
    BuiltWindow w;
    for (const char* name : {"cpuBar", "ramBar"}) {
        auto* bar = w.find<FractionBar>(name);
        ASSERT_NE(bar, nullptr) << name;
        // Exact comparison is fine for a bar that has had no value yet, as zero has an exact
        // floating-point form.
        EXPECT_EQ(bar->fraction(), 0) << name;
        EXPECT_EQ(bar->text(), q("0%")) << name;
    }
    for (const char* name : {"cpuGraphBox", "memGraphBox", "netGraphBox"}) {
        auto* slot = w.find<GraphSlot>(name);
        ASSERT_NE(slot, nullptr) << name;
        // Asks for a drawing of 620 by 120 inside its scales.
        const QSize scales = slot->size() - slot->plotArea().size();
        // Whatever the slot's current size, taking the plot area from it leaves the room used by
        // the scales. A slot of 700 by 150 with a plot of 650 by 120 has scales of 50 by 30, so
        // its hint must be 670 by 150. This keeps the check independent of the font's size.
        EXPECT_EQ(slot->sizeHint() - scales, QSize(620, 120)) << name;
        EXPECT_TRUE(slot->drawing().segments.empty()) << name;
    }
    auto* perCoreBox = w.find<QWidget>("perCoreBox");
    // The window is not shown, so isVisible would be false for every widget. isHidden tells
    // whether this box itself is kept out of view.
    EXPECT_TRUE(perCoreBox->isHidden());
    // No per-core labels exist yet; the box is empty as well as hidden.
    EXPECT_EQ(perCoreBox->findChildren<QLabel*>().size(), 0);
}

// Each control the users' scripts and the saved settings find by name is there once, of its kind.
TEST(MainWindow, EachNamedControlIsThereOnceOfItsKind) {
    BuiltWindow w;
    // The kinds are class names as Qt's meta-object system reports them, so Lamp needs its full
    // namespace. Renaming or moving the class means changing this string, which the compiler does
    // not check.
    const std::pair<const char*, const char*> cases[] = {
        {"led", "telvix::ui::Lamp"},
        {"statusLabel", "QLabel"},
        {"snapCount", "QLabel"},
        {"startBtn", "QPushButton"},
        {"pauseBtn", "QPushButton"},
        {"quitBtn", "QPushButton"},
        {"tabs", "QTabWidget"},
        {"sysTitle", "QLabel"},
        {"sysBuild", "QLabel"},
        {"useSudoCheck", "QCheckBox"},
        {"useSecurityCheck", "QCheckBox"},
        {"refreshProfileBtn", "QPushButton"},
        {"sysScroll", "QScrollArea"},
        {"sysEntry", "QPlainTextEdit"},
        {"schedStatusLabel", "QLabel"},
        {"intervalEntry", "QLineEdit"},
        {"stopAfterEntry", "QLineEdit"},
        {"runOnStartCheck", "QCheckBox"},
        {"schedStartBtn", "QPushButton"},
        {"schedStopBtn", "QPushButton"},
        {"schedScroll", "QScrollArea"},
        {"schedLog", "QPlainTextEdit"},
        {"snapBtn", "QPushButton"},
        {"exportJSONBtn", "QPushButton"},
        {"exportCSVBtn", "QPushButton"},
        {"exportHTMLBtn", "QPushButton"},
        {"bulkExportBtn", "QPushButton"},
        {"snapListScroll", "QScrollArea"},
        {"snapList", "QListView"},
        {"includeTextCheck", "QCheckBox"},
        {"includeRawCheck", "QCheckBox"},
        {"wrapCheck", "QCheckBox"},
        {"perCoreToggleSettings", "QCheckBox"},
    };
    for (const auto& [name, kind] : cases) {
        // Searches all levels, so a second widget of the same name in another tab is caught, which
        // a lookup of a single match would not reveal.
        const auto found = w.widget->findChildren<QWidget*>(q(name));
        ASSERT_EQ(found.size(), 1) << name;
        // inherits also accepts subclasses, so a control may become a more special kind without
        // failing.
        EXPECT_TRUE(found.front()->inherits(kind)) << name << " is a " << kind;
    }
    // The context must point at the very window the test owns, not at another instance.
    EXPECT_EQ(w.ctx.ui.window, w.widget.get());
}

}  // namespace
}  // namespace telvix::ui
