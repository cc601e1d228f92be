/*
 * Binds keys that work throughout the window and supplies the list of them that is shown to the
 * user. Bindings go through onWindowKeys, which ties each to the window's lifetime. The list in
 * windowShortcuts is written by hand and binds nothing, so a key changed in one place must be
 * changed in the other too.
 */
#include "ui/shortcuts.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <functional>

#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// Added to Qt::Key_1, the loop index has to stay within the digit keys: 0 to 8 give Key_1 to
// Key_9, and a tenth would no longer be a digit.
constexpr int kNumberedTabs = 9;

struct Shortcuts {
    Q_DECLARE_TR_FUNCTIONS(Shortcuts)
};

// Round the tab bar in the given direction, past the last tab to the first and back, over the
// tabs that are hidden (the Fleet tab without a server).
void stepTab(QTabWidget* tabs, int step) {
    const int count = tabs->count();
    int index = tabs->currentIndex();
    // At most one full round, so it ends even when no tab is visible; the last index tried is the
    // current tab itself.
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the sum from going negative when stepping back: with 5 tabs, index 0
        // and step -1 give (0 - 1 + 5) % 5 = 4.
        index = (index + step + count) % count;
        if (tabs->isTabVisible(index)) {
            tabs->setCurrentIndex(index);
            return;
        }
    }
}

}  // namespace

void onWindowKeys(QWidget* window, const QKeySequence& keys, std::function<void()> action) {
    // The window is the parent and also the connection's context, so the shortcut and its action
    // go when the window does.
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

void pressOnWindowKeys(QWidget* window, const QKeySequence& keys, QPushButton* button) {
    // click() does nothing while the button is disabled.
    onWindowKeys(window, keys, [button] { button->click(); });
}

const std::vector<ShortcutEntry>& windowShortcuts() {
    const auto keys = [](const QKeySequence& sequence) {
        return sequence.toString(QKeySequence::NativeText);
    };
    // Built on the first call and kept, so the translated texts stay in the language that was
    // installed at that moment.
    static const std::vector<ShortcutEntry> entries = {
        {keys(Qt::CTRL | Qt::Key_Tab), Shortcuts::tr("Next tab")},
        {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), Shortcuts::tr("Previous tab")},
        {keys(Qt::CTRL | Qt::Key_1) + QStringLiteral(" \u2026 ") + keys(Qt::CTRL | Qt::Key_9),
         Shortcuts::tr("The first to the ninth tab")},
        {keys(Qt::Key_F5), Shortcuts::tr("Refresh Profile")},
        {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S), Shortcuts::tr("Snapshot")},
        {keys(Qt::CTRL | Qt::Key_E), Shortcuts::tr("Export Selected...")},
        {keys(Qt::CTRL | Qt::Key_Q), Shortcuts::tr("Quit")},
        {keys(Qt::Key_F1), Shortcuts::tr("Keyboard Shortcuts")},
        {keys(Qt::Key_Delete), Shortcuts::tr("Processes: End Process")},
        {keys(Qt::SHIFT | Qt::Key_Delete), Shortcuts::tr("Processes: Kill Process")},
        {keys(QKeySequence::Find), Shortcuts::tr("Processes: go to the filter")},
        {keys(Qt::Key_Escape), Shortcuts::tr("Processes: clear the filter")},
    };
    return entries;
}

void attachShortcuts(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    QWidget* window = ui.window;
    QTabWidget* tabs = ui.tabs;
    onWindowKeys(window, QKeySequence(Qt::CTRL | Qt::Key_Tab), [tabs] { stepTab(tabs, 1); });
    // Shift turns Tab into Backtab before the key reaches the shortcuts.
    for (const QKeySequence& back : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
        onWindowKeys(window, back, [tabs] { stepTab(tabs, -1); });
    }
    for (int i = 0; i < kNumberedTabs; ++i) {
        onWindowKeys(window, QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), [tabs, i] {
            // Checked at the key press, not when binding, so tabs added later are reached too;
            // with 5 tabs, Ctrl+7 does nothing. The position counts hidden tabs as well.
            if (i < tabs->count()) {
                tabs->setCurrentIndex(i);
            }
        });
    }
}

}  // namespace telvix::ui
