/*
 * Builds the application's window, pushes a Settings value into it with applySettings, and reads
 * the outcome both from single widgets, found by object name, and from captureSettings. A round
 * trip has to give back what went in, while values that fit nothing must fall back to a usable
 * state. The theme reaches beyond the window into the palette of the whole application, which the
 * tests share.
 */
#include "app/window_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>

#include "../ui/gui_test_support.h"
#include "ui/build.h"

namespace telvix::app {
namespace {

using ui::testing::find;

// Owns one freshly built window. The application object is obtained first, as Qt needs it before
// any widget exists, and the child widgets are destroyed together with the window.
struct Window {
    std::unique_ptr<QWidget> widget{ui::Build(ui::testing::testApp())};
};

TEST(WindowSettings, ControlsTakeTheSettingsAndGiveThemBack) {
    Window w;
    Settings settings;
    // A value that a new window already shows would pass even if applySettings ignored it, so a
    // field added here should differ from its default.
    settings.tab = QStringLiteral("loggingTab");
    settings.showPerCore = true;
    settings.includeProfileText = false;
    settings.includeRawInProfileJSON = true;
    settings.wrapProfileText = false;
    settings.interval = QStringLiteral("15");
    settings.stopAfter = QStringLiteral("120");
    settings.runOnStart = false;
    settings.lastExportFolder = QStringLiteral("/srv/exports");
    settings.startMonitoring = true;
    settings.askBeforeQuit = false;
    settings.recordHistory = false;
    settings.rawRetentionHours = 48;
    settings.minuteRetentionDays = 7;
    settings.snapshotRetentionDays = 90;
    settings.theme = QStringLiteral("light");
    // Applying a theme changes the palette of the whole process. It is saved before applySettings
    // runs and put back at the end, so later tests start from the same colours.
    const QPalette before = QApplication::palette();
    settings.recordOthersCommandLines = true;
    settings.processTree = true;
    settings.processKernelThreads = true;
    settings.processView = QStringLiteral("mine");
    settings.processColumns = QStringLiteral("name,pid,diskRead,cgroup,command");
    settings.processCpuOfWholeMachine = true;
    // The rules are indexed by their RuleId. This one is switched off, yet its threshold of 85 and
    // its 30 seconds must still reach the controls and come back.
    settings.alertRules[static_cast<std::size_t>(alerts::RuleId::Temperature)] = {
        false, 85, std::chrono::seconds(30)};
    applySettings(*w.widget, settings);

    EXPECT_EQ(find<QTabWidget>(w.widget.get(), "tabs")->currentIndex(), 1);
    // Both per-core boxes follow, through the window's own handlers.
    EXPECT_TRUE(find<QCheckBox>(w.widget.get(), "perCoreToggle")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(w.widget.get(), "perCoreToggleSettings")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(w.widget.get(), "includeTextCheck")->isChecked());
    EXPECT_EQ(find<QLineEdit>(w.widget.get(), "intervalEntry")->text(), QStringLiteral("15"));
    EXPECT_TRUE(find<QCheckBox>(w.widget.get(), "startOnOpenCheck")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(w.widget.get(), "askBeforeQuitCheck")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(w.widget.get(), "recordHistoryCheck")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(w.widget.get(), "recordOthersCommandLinesCheck")->isChecked());
    EXPECT_EQ(find<QSpinBox>(w.widget.get(), "rawRetentionSpin")->value(), 48);
    // The setting stores the key "light" while the combo box shows a label, so the two are
    // compared separately. The process view below works the same way, with "mine" shown as "My
    // processes".
    EXPECT_EQ(find<QComboBox>(w.widget.get(), "themeCombo")->currentText(),
              QStringLiteral("Light"));
    // Lightness runs from 0 to 255, so a value above 200 shows that the palette itself changed and
    // not only the combo box.
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
    EXPECT_TRUE(find<QCheckBox>(w.widget.get(), "procTreeToggle")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(w.widget.get(), "temperatureAlertCheck")->isChecked());
    EXPECT_EQ(find<QDoubleSpinBox>(w.widget.get(), "temperatureAlertThreshold")->value(), 85);
    EXPECT_EQ(find<QSpinBox>(w.widget.get(), "temperatureAlertSeconds")->value(), 30);
    EXPECT_EQ(find<QComboBox>(w.widget.get(), "procViewCombo")->currentText(),
              QStringLiteral("My processes"));

    const Settings captured = captureSettings(*w.widget, settings);
    Settings expected = settings;
    // The position and size depend on the screen and on how the window was placed, so they are
    // copied from the capture. The comparison then covers the remaining fields, including those
    // without a check of their own above.
    expected.geometry = captured.geometry;
    EXPECT_EQ(captured, expected);
    QApplication::setPalette(before);
}

TEST(WindowSettings, ProcessSettingsThatCannotBeUsedStartAtTheirDefaults) {
    Window w;
    Settings settings;
    settings.processView = QStringLiteral("everything");
    // None of these pieces names a column, and one is empty. The list comes back as an empty
    // string, which stands for the default columns; QString treats null and empty as equal when
    // comparing.
    settings.processColumns = QStringLiteral("nonsense,,also");
    applySettings(*w.widget, settings);
    const Settings captured = captureSettings(*w.widget, settings);
    EXPECT_EQ(captured.processView, QStringLiteral("all"));
    EXPECT_EQ(captured.processColumns, QString());
}

// Kept by its page's object name, as titles follow the language; an earlier version's English
// title still finds its tab.
TEST(WindowSettings, TheTabShownIsKeptByItsPageName) {
    // The index is the position in the tab bar, so a tab inserted before Settings shifts the
    // numbers after it. A kept title is rewritten on capture: "CPU" opens index 3 and is captured
    // as "cpuTab".
    const struct {
        const char* kept;
        int index;
        const char* captured;
    } cases[] = {
        {"procTab", 4, "procTab"}, {"overviewTab", 2, "overviewTab"}, {"Processes", 4, "procTab"},
        {"CPU", 3, "cpuTab"},      {"Settings", 13, "settingsTab"},   {"systemTab", 0, "systemTab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // Each case gets a new window, as a tab left open by the case before could hide one that
        // was not applied.
        Window w;
        Settings settings;
        settings.tab = QString::fromLatin1(c.kept);
        applySettings(*w.widget, settings);
        EXPECT_EQ(find<QTabWidget>(w.widget.get(), "tabs")->currentIndex(), c.index);
        EXPECT_EQ(captureSettings(*w.widget, settings).tab, QString::fromLatin1(c.captured));
    }
}

TEST(WindowSettings, TheFleetTabIsShownAgainWithItsServer) {
    Window w;
    Settings settings;
    settings.tab = QStringLiteral("fleetTab");
    // Nothing has to answer at this address: a URL being set is enough for the tab to be shown.
    settings.fleetUrl = QStringLiteral("http://127.0.0.1:1");
    applySettings(*w.widget, settings);
    EXPECT_EQ(captureSettings(*w.widget, settings).tab, QStringLiteral("fleetTab"));
    Window without;
    // The settings still ask for the fleet tab, but without a server the window stays on its first
    // tab.
    settings.fleetUrl.clear();
    applySettings(*without.widget, settings);
    EXPECT_EQ(find<QTabWidget>(without.widget.get(), "tabs")->currentIndex(), 0);
}

TEST(WindowSettings, AnUnknownTabLeavesTheFirstShown) {
    // "tabs" is the object name of the tab widget itself, so finding a widget by the kept name is
    // not enough; it must be one of the pages.
    for (const char* kept : {"Processes?", "", "tabs", "startBtn"}) {
        SCOPED_TRACE(kept);
        Window w;
        Settings settings;
        settings.tab = QString::fromLatin1(kept);
        applySettings(*w.widget, settings);
        EXPECT_EQ(find<QTabWidget>(w.widget.get(), "tabs")->currentIndex(), 0);
    }
}

TEST(WindowSettings, TheWindowComesBackOnAnAvailableScreen) {
    // The application must exist before its screens can be asked for.
    ui::testing::testApp();
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect saved;
    };
    // The offsets are taken from the primary screen, so the cases hold for whatever resolution the
    // test runs on.
    const Case cases[] = {
        {"on a screen that is gone", QRect(area.right() + 3000, area.bottom() + 3000, 700, 500)},
        {"left of every screen", QRect(area.left() - 5000, area.top(), 700, 500)},
        {"larger than the screen", QRect(area.left(), area.top(), area.width() * 3, 20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        Settings settings;
        settings.geometry = c.saved;
        applySettings(*w.widget, settings);
        const QRect placed = w.widget->geometry();
        // A window cannot shrink below its minimum size, so the limit is the larger of both in
        // each direction. An area of 800 by 600 and a minimum of 1000 by 500 would allow 1000 by
        // 600.
        const QSize fitting = area.size().expandedTo(w.widget->minimumSize());
        EXPECT_LE(placed.width(), fitting.width());
        EXPECT_LE(placed.height(), fitting.height());
        EXPECT_GE(placed.left(), area.left());
        EXPECT_GE(placed.top(), area.top());
        // Only the corner is required to lie inside, because a window whose minimum exceeds the
        // area cannot fit as a whole.
        EXPECT_TRUE(area.contains(placed.topLeft()));
    }
}

}  // namespace
}  // namespace telvix::app
