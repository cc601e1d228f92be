#pragma once

#include <QString>
#include <functional>
#include <vector>

class QKeySequence;
class QPushButton;
class QWidget;

namespace telvix::ui {

struct WindowContext;

// One key of the window and what it does, as the Keyboard Shortcuts dialog lists it.
struct ShortcutEntry {
    QString keys;  // as the desktop writes them
    QString action;
};

// Every key of the window, those of the Processes tab and Ctrl+Q included, in the dialog's order.
const std::vector<ShortcutEntry>& windowShortcuts();

// Runs action when keys are pressed anywhere in the window. GUI thread.
void onWindowKeys(QWidget* window, const QKeySequence& keys, std::function<void()> action);
// Presses button when keys are pressed anywhere in the window; nothing while it is disabled.
// A tab gives its own buttons their keys with this. GUI thread.
void pressOnWindowKeys(QWidget* window, const QKeySequence& keys, QPushButton* button);

// The window-wide keys that belong to no tab: Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+1 to Ctrl+9 move
// between the tabs. GUI thread, after the tabs are made.
void attachShortcuts(WindowContext& ctx);

}  // namespace telvix::ui
