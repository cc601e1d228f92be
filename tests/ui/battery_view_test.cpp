/*
 * Reads batteries from fixture folders with the real reader and checks how they appear in the
 * header badge and on the Overview tab. The first test covers the texts alone; the others show a
 * window, record a sample and draw one frame by hand. The badge has several forms of falling
 * length, and the header must pick one that fits without squeezing its controls.
 */
#include "ui/battery_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <vector>

#include "app_font.h"
#include "built_window.h"
#include "monitor/batteries.h"
#include "ui/dashboard.h"

namespace telvix::ui {
namespace {

using testing::AppFont;
using testing::BuiltWindow;

// A sample of the batteries of a power_supply fixture ("discharging", "charging", "ac_only").
monitor::Stats batterySample(const char* fixture) {
    // The reader fills both the plain values and the device list. makeStats takes only the values,
    // so the devices are attached to the sample afterwards.
    monitor::BatteryReader reader(std::filesystem::path(TELVIX_FIXTURES) / "power_supply" /
                                  fixture);
    monitor::MetricValues values;
    auto devices = std::make_shared<monitor::Devices>();
    reader.read(values, *devices, monitor::MetricReader::Clock::now());
    monitor::Stats sample = monitor::makeStats(values, {});
    sample.devices = std::move(devices);
    return sample;
}

TEST(BatteryView, TextsOfEachFixture) {
    // The badge forms run from longest to shortest. Health appears only in the discharging
    // fixture's line, and a machine with mains alone gives no forms and an empty line.
    const struct {
        const char* fixture;
        std::vector<const char*> badge;
        const char* lines;
    } cases[] = {
        {"discharging",
         {"Battery 81%, 4:30 left", "81%, 4:30 left", "81%"},
         "BAT0: 81%, discharging, 9.0 W, 4:30 left, health 87.7%"},
        {"charging",
         {"Battery 50%, full in 2:00", "50%, full in 2:00", "50%"},
         "BAT0: 50%, charging, 12.5 W, full in 2:00"},
        {"ac_only", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const monitor::Stats sample = batterySample(c.fixture);
        QStringList badge;
        for (const char* form : c.badge) {
            badge << QString::fromUtf8(form);
        }
        EXPECT_EQ(batteryBadgeForms(sample), badge);
        EXPECT_EQ(batteryLines(sample), QString::fromUtf8(c.lines));
    }
    // A default sample, which never went through a reader, must also give no badge.
    EXPECT_TRUE(batteryBadgeForms({}).isEmpty());
}

struct Shown : BuiltWindow {
    Shown() {
        widget->show();
        // The native window may not exist yet, so its handle is tested first. Layout sizes are
        // only worth reading once the window is exposed. This is EXPECT because a constructor
        // cannot hold a fatal assertion.
        EXPECT_TRUE(testing::waitUntil(
            [&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    }
    // Recording alone does not redraw; the frame is drawn directly, and the pending events then
    // let the layout settle before a test reads it.
    void show(const monitor::Stats& sample) {
        ctx.telemetry.record(sample);
        widget->findChild<Dashboard*>()->frame();
        QCoreApplication::processEvents();
    }
    // Each widget of the header in its order: its object name, or a label's text.
    QStringList header() const {
        QStringList parts;
        const auto* layout = find<QWidget>("header")->layout();
        for (int i = 0; i < layout->count(); ++i) {
            // Layout items that are not widgets, such as stretches, are skipped. The spaces
            // between the parts are labels without an object name, so they are listed by their
            // text.
            if (const QWidget* part = layout->itemAt(i)->widget()) {
                const auto* label = qobject_cast<const QLabel*>(part);
                parts << (part->objectName().isEmpty() && label ? label->text()
                                                                : part->objectName());
            }
        }
        return parts;
    }
};

// The badge comes after the count with a space of its own; in a narrow window it shows the
// longest of its forms that fits, after the spaces and before the controls give way, in the
// theme's text size and a larger one. It goes when the battery does.
TEST(BatteryView, TheHeaderShowsTheBatteryBesideTheSnapshotCount) {
    for (const int pixels : {14, 16}) {
        SCOPED_TRACE(pixels);
        // Must be declared before the window: the widgets are then built with this font, and the
        // old font returns only after the window is gone.
        const AppFont font(pixels);
        Shown w;
        // Wide enough for the longest form of the badge.
        w.widget->resize(1000, 600);
        const monitor::Stats discharging = batterySample("discharging");
        w.show(discharging);
        QStringList expected;
        for (const char* part :
             {"led", "  ", "statusLabel", "   Telvix 2.0", "    ", "snapCount", "    ",
              "headerBattery", "        ", "startBtn", "pauseBtn", "quitBtn"}) {
            expected << QString::fromUtf8(part);
        }
        EXPECT_EQ(w.header(), expected);
        const auto* badge = w.find<QLabel>("headerBattery");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), QStringLiteral("Battery 81%, 4:30 left"));
        EXPECT_FALSE(badge->isHidden());

        w.widget->resize(640, 480);
        QCoreApplication::processEvents();
        // A window whose minimum size is larger would not shrink this far, and the checks below
        // would then measure the wrong width.
        ASSERT_EQ(w.widget->size(), QSize(640, 480));
        const QSize needed = w.widget->minimumSizeHint();
        EXPECT_TRUE(needed.width() <= 640 && needed.height() <= 480)
            << needed.width() << "x" << needed.height();
        for (const char* name : {"statusLabel", "snapCount", "startBtn", "pauseBtn", "quitBtn"}) {
            const QWidget* control = w.find<QWidget>(name);
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        }
        const QStringList forms = batteryBadgeForms(discharging);
        // Which form fits depends on the font, so any of them is accepted, and so is an empty
        // badge.
        EXPECT_TRUE(badge->text().isEmpty() || forms.contains(badge->text()))
            << badge->text().toStdString();
        // The chosen text must fit in the label in full, not be cut off.
        EXPECT_LE(badge->fontMetrics().horizontalAdvance(badge->text()), badge->width());

        // Once made, the badge stays in the header and is only hidden, so the pointer from above
        // is still good.
        w.show(batterySample("ac_only"));
        EXPECT_TRUE(badge->isHidden());
    }
}

TEST(BatteryView, AMachineOnMainsKeepsTheHeaderAndTheOverviewAsTheyWere) {
    Shown w;
    // Taken before any sample arrives, as the state to compare with.
    const QStringList before = w.header();
    w.show(batterySample("ac_only"));
    EXPECT_EQ(w.header(), before);
    // Until a battery has been seen the badge does not exist at all, unlike the label on the
    // Overview tab, which exists but is hidden.
    EXPECT_EQ(w.find<QLabel>("headerBattery"), nullptr);
    EXPECT_TRUE(w.find<QLabel>("overviewBatteryLabel")->isHidden());
}

TEST(BatteryView, TheOverviewListsEachBattery) {
    Shown w;
    auto* tabs = w.find<QTabWidget>("tabs");
    for (int i = 0; i < tabs->count(); ++i) {
        // Found by its title, so the test does not depend on the order of the tabs.
        if (tabs->tabText(i) == QStringLiteral("Overview")) {
            tabs->setCurrentIndex(i);
        }
    }
    w.show(batterySample("charging"));
    const auto* label = w.find<QLabel>("overviewBatteryLabel");
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("BAT0: 50%, charging, 12.5 W, full in 2:00"));
}

}  // namespace
}  // namespace telvix::ui
