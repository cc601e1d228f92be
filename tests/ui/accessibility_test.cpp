#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "built_window.h"
#include "gui_test_support.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;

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
    EXPECT_GT(named, 40);
}

TEST(Accessibility, PerCoreBarsAreNamedAfterTheirCore) {
    BuiltWindow w;
    rebuildPerCoreBars(w.ctx, 3);
    ASSERT_EQ(w.ctx.ui.perCoreBars.size(), 3u);
    EXPECT_EQ(accessibleName(w.ctx.ui.perCoreBars[2]), QStringLiteral("Core 2"));
}

}  // namespace
}  // namespace telvix::ui
