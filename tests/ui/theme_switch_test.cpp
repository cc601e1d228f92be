/*
 * Switches the theme of a whole window through its combo box and checks the result in the
 * application palette and in grabbed pixels. The tests of the desktop's scheme add a private
 * session bus with a fake portal on it, so they depend neither on the desktop they run under nor
 * on its settings. Palette changes that arrive over the bus are waited for, as they come in
 * through the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPalette>
#include <QTabWidget>
#include <vector>

#include "built_window.h"
#include "gui_test_support.h"
#include "monitor/registry.h"
#include "private_bus.h"
#include "theme/sith_theme.h"
#include "theme/variant.h"
#include "ui/desktop_scheme.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/history_graph.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::FakePortal;
using testing::historyGraph;
using testing::PrivateBus;
using testing::settle;
using testing::waitUntil;

constexpr QRgb kDarkBackground = qRgb(12, 12, 14);
constexpr QRgb kLightBackground = qRgb(246, 246, 248);

// Every test starts from the dark theme as the program applies it, and leaves it so.
class ThemeSwitch : public ::testing::Test {
protected:
    // The member w is built before this body runs and destroyed after the destructor's body, so
    // the window exists during both calls and sees the theme change.
    ThemeSwitch() { theme::applyTheme(testing::testApp()); }
    ~ThemeSwitch() override { theme::applyTheme(testing::testApp()); }

    void choose(const char* key) {
        auto* combo = w.find<QComboBox>("themeCombo");
        // Looks the entry up by the key stored with it, not by the text shown. An unknown key
        // gives index -1, which leaves the combo box with no entry chosen.
        combo->setCurrentIndex(combo->findData(QString::fromLatin1(key)));
    }

    // Grabs the window once for each tab, in tab order, so two results can be compared index by
    // index. It ends on the first tab, which gives the next round the same starting point.
    std::vector<QImage> everyTab() {
        auto* tabs = w.find<QTabWidget>("tabs");
        std::vector<QImage> images;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle(*w.widget);
            images.push_back(w.widget->grab().toImage());
        }
        tabs->setCurrentIndex(0);
        return images;
    }

    // Reads the application's palette rather than the window's, as that is what a theme switch
    // replaces.
    static QRgb windowColor() {
        return QApplication::palette().color(QPalette::Active, QPalette::Window).rgb();
    }

    BuiltWindow w;
};

TEST_F(ThemeSwitch, DarkIsTheDefaultAndComesBackPixelForPixel) {
    EXPECT_EQ(w.find<QComboBox>("themeCombo")->currentData().toString(), QStringLiteral("dark"));
    w.widget->resize(1000, 800);
    // The first showing of each page lays it out.
    everyTab();
    const std::vector<QImage> dark = everyTab();

    choose("light");
    EXPECT_EQ(windowColor(), kLightBackground);
    const std::vector<QImage> light = everyTab();
    ASSERT_EQ(light.size(), dark.size());
    for (std::size_t i = 0; i < dark.size(); ++i) {
        EXPECT_NE(light[i], dark[i]) << "tab " << i;
    }

    choose("dark");
    const std::vector<QImage> again = everyTab();
    ASSERT_EQ(again.size(), dark.size());
    for (std::size_t i = 0; i < dark.size(); ++i) {
        EXPECT_EQ(again[i], dark[i]) << "tab " << i;
    }
}

// The widgets that paint colours of their own take them from the theme shown.
TEST_F(ThemeSwitch, GraphsAndBarsPaintInTheThemeShown) {
    const struct {
        const char* key;
        QRgb background, barFrame;
    } cases[] = {
        {"dark", kDarkBackground, qRgb(66, 66, 72)},
        {"light", kLightBackground, qRgb(150, 150, 158)},
    };
    for (const auto& c : cases) {
        choose(c.key);
        // Hidden pages take the palette when they are shown.
        everyTab();
        // The widgets are given fixed sizes so that the pixels probed below fall on known parts of
        // them: inside the slot's area, on the bar's left edge halfway down its height of 20, and
        // just inside the graph's corner.
        auto* slot = w.find<GraphSlot>("cpuGraphBox");
        slot->resize(620, 120);
        EXPECT_EQ(slot->grab().toImage().pixel(300, 60), c.background) << c.key;
        auto* bar = w.find<FractionBar>("cpuBar");
        bar->resize(200, 20);
        EXPECT_EQ(bar->grab().toImage().pixel(0, 10), c.barFrame) << c.key;
        auto* graph = historyGraph(w, monitor::kGraphs.front());
        ASSERT_NE(graph, nullptr);
        graph->resize(600, 200);
        EXPECT_EQ(graph->grab().toImage().pixel(2, 2), c.background) << c.key;
    }
}

// Adds the bus to the themed window. As a member of the derived class it is built after the window
// and taken down before it, so the window outlives its bus in each of these tests.
class FollowTheDesktop : public ThemeSwitch {
protected:
    void SetUp() override {
        // An empty address means that no bus could be started. Skipping in SetUp also keeps the
        // test's body from running.
        if (bus.address().isEmpty()) {
            GTEST_SKIP() << "no dbus-daemon to run a private session bus "
                            "(scripts/install-deps.sh)";
        }
        // Set after the window is built but before a test chooses the desktop entry, so these
        // tests rely on the address being read no earlier than that choice.
        w.ctx.desktopBusAddress = bus.address();
    }

    PrivateBus bus;
};

TEST_F(FollowTheDesktop, TheWindowTakesThePortalsSchemeAndFollowsItsChanges) {
    // The portal starts with 2, light, because the fixture starts dark: only a scheme really read
    // from the portal can turn the window light.
    FakePortal portal(bus.address(), 2);
    choose("desktop");
    EXPECT_TRUE(waitUntil([] { return windowColor() == kLightBackground; }));
    portal.change(1);
    EXPECT_TRUE(waitUntil([] { return windowColor() == kDarkBackground; }));
    // Chosen away from the desktop, its changes no longer matter.
    choose("light");
    portal.change(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowColor(), kLightBackground);
}

TEST_F(FollowTheDesktop, APortalWithOnlyTheOldReadIsUnderstood) {
    // Reads the scheme without going through the window, over a connection of its own name. The
    // portal says 1, so Dark can only come from an answer to the old call.
    FakePortal portal(bus.address(), 1, /*old=*/true);
    const QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("old-portal reader"));
    DesktopScheme scheme(connection, nullptr);
    EXPECT_TRUE(waitUntil([&] { return scheme.preference() == DesktopScheme::Preference::Dark; }));
}

TEST_F(FollowTheDesktop, NoPortalOrNoPreferenceLeavesItToTheDesktopsPalette) {
    // The colour expected when the portal has nothing to say, worked out before the window is
    // switched.
    const QRgb desktops = theme::variantPalette(theme::desktopPaletteVariant())
                              .color(QPalette::Active, QPalette::Window)
                              .rgb();
    choose("desktop");
    settle(*w.widget);
    EXPECT_EQ(windowColor(), desktops);
    // Until here no portal was on the bus at all. Now one appears that answers 0, no preference,
    // and the colour has to stay the same in both situations.
    FakePortal portal(bus.address(), 0);
    portal.change(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowColor(), desktops);
}

TEST(DesktopScheme, PortalValues) {
    EXPECT_EQ(DesktopScheme::fromPortalValue(0), DesktopScheme::Preference::None);
    EXPECT_EQ(DesktopScheme::fromPortalValue(1), DesktopScheme::Preference::Dark);
    EXPECT_EQ(DesktopScheme::fromPortalValue(2), DesktopScheme::Preference::Light);
    // A value outside the known 0 to 2 counts as no preference, just as 0 does.
    EXPECT_EQ(DesktopScheme::fromPortalValue(7), DesktopScheme::Preference::None);
}

}  // namespace
}  // namespace telvix::ui
