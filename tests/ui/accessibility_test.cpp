/*
 * Builds the window and asks Qt's accessibility interface for the name a screen reader would get.
 * One test sweeps the widgets that have an object name, the other checks the bars made for each
 * core.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "built_window.h"
#include "gui_test_support.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/per_core_rows.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;

// A widget without an accessibility interface gives an empty name, which the sweep counts as a
// failure.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every control a test or a tool finds by its name can also be found by a screen reader.
TEST(Accessibility, EveryNamedControlHasAnAccessibleName) {
    BuiltWindow w;
    const auto controls = w.widget->findChildren<QWidget*>();
    int named = 0;
    for (QWidget* control : controls) {
        const QString objectName = control->objectName();
        if (objectName.isEmpty() || objectName.startsWith(u"qt_") || objectName == u"header") {
            continue;
        }
        ++named;
        EXPECT_FALSE(accessibleName(control).isEmpty()) << objectName.toStdString();
    }
    // Without this, a sweep that found no named controls would pass.
    EXPECT_GT(named, 40);
}

TEST(Accessibility, PerCoreBarsAreNamedAfterTheirCore) {
    BuiltWindow w;
    auto* perCore = w.find<PerCoreRows>("perCoreBox");
    perCore->rebuild(3);
    ASSERT_EQ(perCore->bars().size(), 3u);
    // Cores count from zero, so the third bar is "Core 2".
    EXPECT_EQ(accessibleName(perCore->bars()[2]), QStringLiteral("Core 2"));
}

}  // namespace
}  // namespace telvix::ui
