#pragma once

#include <QString>
#include <vector>

namespace telvix::ui {

struct WindowContext;

// One key of the window and what it does, as the Keyboard Shortcuts dialog lists it.
struct ShortcutEntry {
    QString keys;  // as the desktop writes them
    QString action;
};

// Every key of the window, those of the Processes tab and Ctrl+Q included, in the dialog's order.
const std::vector<ShortcutEntry>& windowShortcuts();

// The window-wide keys: Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+1 to Ctrl+9 move between the tabs;
// F5 refreshes the profile, Ctrl+Shift+S takes a snapshot and Ctrl+E exports the selection, each
// as its button does and only while it is enabled. GUI thread, after the tabs are made.
void attachShortcuts(WindowContext& ctx);

}  // namespace telvix::ui
