/*
 * Sends key presses to a shown, active window and checks what they reach: the current tab, the
 * snapshot and export buttons, the profile refresh and the help dialog. ShownWindow must finish
 * its wait for activation before a key is pressed. The last test presses no keys; it walks Qt's
 * focus chain on each page and compares it with where the controls stand.
 */
#include "ui/shortcuts.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "built_window.h"
#include "gui_test_support.h"
#include "snapshot_test_support.h"
#include "ui/export/bulk_export_dialog.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::waitUntil;

// The window shown and active, so that shortcuts reach it as they reach the user's.
struct ShownWindow : BuiltWindow {
    // Activation comes from the window system some time after the request, so the constructor
    // waits for it. A key sent earlier might not trigger a shortcut.
    ShownWindow() {
        widget->show();
        widget->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return widget->isActiveWindow(); }));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(widget.get(), key, modifiers);
    }

    int tab() const { return ctx.ui.tabs->currentIndex(); }
};

TEST(Shortcuts, CtrlTabAndTheNumbersMoveBetweenTheTabs) {
    ShownWindow w;
    const int count = w.ctx.ui.tabs->count();
    // The loop below goes up to Ctrl+9, which needs nine tabs to land on.
    ASSERT_GE(count, 9);
    w.press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.tab(), 1);
    // Qt reports Shift+Tab as Key_Backtab with Shift still set, so both are sent.
    w.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.tab(), 0);
    // Round the ends both ways.
    w.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.tab(), count - 1);
    w.press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.tab(), 0);
    for (int n = 1; n <= 9; ++n) {
        // Qt's digit keys have consecutive codes: n = 3 gives Key_3, which must show the tab at
        // index 2.
        w.press(static_cast<Qt::Key>(Qt::Key_0 + n), Qt::ControlModifier);
        EXPECT_EQ(w.tab(), n - 1) << "Ctrl+" << n;
    }
}

TEST(Shortcuts, KeysPressTheirButtonsOnlyWhileTheyAreEnabled) {
    ShownWindow w;
    // With a sample in place a capture could succeed, so the disabled button is the only thing
    // left to stop the first key press.
    testing::setSample(w.ctx, testing::sampleAt(std::chrono::seconds(0)));
    w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(testing::storedCount(w.ctx), 0u);  // Snapshot is disabled until Start
    w.find<QPushButton>("snapBtn")->setEnabled(true);
    w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(testing::storedCount(w.ctx), 1u);

    w.press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return w.widget->findChild<BulkExportDialog*>() != nullptr; }));
}

TEST(Shortcuts, F5RefreshesTheProfile) {
    ShownWindow w;
    auto* refresh = w.find<QPushButton>("refreshProfileBtn");
    w.press(Qt::Key_F5);
    // The button is disabled as soon as the key is handled, so this needs no wait.
    EXPECT_FALSE(refresh->isEnabled());  // collecting
    // Closing the window stops the collection; nothing else to wait for.
}

TEST(Shortcuts, HelpListsEveryKeyAndF1OpensItOnce) {
    ShownWindow w;
    auto* help = w.find<QToolButton>("helpBtn");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(help)->text(QAccessible::Name),
              QStringLiteral("Help"));
    ASSERT_NE(help->menu(), nullptr);
    ASSERT_EQ(help->menu()->actions().size(), 1);
    help->menu()->actions().front()->trigger();
    auto* dialog = w.find<QDialog>("shortcutsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    auto* list = testing::find<QTreeWidget>(dialog, "shortcutsList");
    ASSERT_NE(list, nullptr);
    // One row for each entry of windowShortcuts(), so a shortcut added there must also show up in
    // the list.
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(windowShortcuts().size()));
    QStringList keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        keys << list->topLevelItem(i)->text(0);
    }
    for (const char* expected :
         {"Ctrl+Tab", "Ctrl+Shift+Tab", "F5", "Ctrl+Shift+S", "Ctrl+E", "Ctrl+Q", "F1"}) {
        EXPECT_TRUE(keys.contains(QString::fromLatin1(expected))) << expected;
    }
    dialog->reject();
    // Closing leaves the dialog's deletion queued as an event. Delivering it here lets the next
    // line see the dialog gone, and F1 then has to open a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.find<QDialog>("shortcutsDialog"), nullptr);

    w.press(Qt::Key_F1);
    w.press(Qt::Key_F1);
    EXPECT_TRUE(waitUntil([&] { return w.find<QDialog>("shortcutsDialog") != nullptr; }));
    // Counts the dialogs by name, as a find would return the first and hide a second one.
    EXPECT_EQ(w.widget->findChildren<QDialog*>(QStringLiteral("shortcutsDialog")).size(), 1);
}

// Where a widget starts on its page, rows first: what a reader's eye takes in order.
QPoint placeOn(QWidget* page, QWidget* widget) {
    return widget->mapTo(page, QPoint(0, 0));
}

// Tab goes through each page's controls top to bottom and, within a row, left to right.
TEST(Shortcuts, TabGoesThroughEveryPageInReadingOrder) {
    ShownWindow w;
    // A fixed size keeps the layout, and so the order being checked, from depending on the default
    // size of the window.
    w.widget->resize(1366, 768);
    QTabWidget* tabs = w.ctx.ui.tabs;
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        testing::settle(*w.widget);
        QWidget* page = tabs->widget(t);
        std::vector<QWidget*> chain;
        // The focus chain is a ring through the whole window, so the walk ends when it comes back
        // to the page.
        for (QWidget* next = page->nextInFocusChain(); next != page;
             next = next->nextInFocusChain()) {
            // Keeps what Tab can stop at on this page: visible, enabled and taking focus by Tab. A
            // widget with a focus proxy hands its focus on, so it is left out.
            if (page->isAncestorOf(next) && next->isVisibleTo(page) && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
                chain.push_back(next);
            }
            // Ends the walk if the chain runs in a circle that does not include the page.
            if (chain.size() > 500) {
                break;
            }
        }
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const QPoint before = placeOn(page, chain[i - 1]);
            const QPoint at = placeOn(page, chain[i]);
            // Tops less than about half the earlier control's height apart count as one row, since
            // controls in a row may differ in height. For a height of 30 the limit is 16, so a
            // difference of 15 is the same row and 16 is a new one.
            const bool sameRow = std::abs(at.y() - before.y()) < chain[i - 1]->height() / 2 + 1;
            EXPECT_TRUE(sameRow ? at.x() > before.x() : at.y() > before.y())
                << tabs->tabText(t).toStdString() << ": "
                << chain[i - 1]->objectName().toStdString() << " ("
                << chain[i - 1]->metaObject()->className() << ") before "
                << chain[i]->objectName().toStdString() << " ("
                << chain[i]->metaObject()->className() << ")";
        }
    }
}

}  // namespace
}  // namespace telvix::ui
