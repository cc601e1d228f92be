#pragma once

class QToolButton;
class QWidget;

namespace telvix::ui {

// Opens the Keyboard Shortcuts dialog over parent, or raises it when it is open already; it
// does not wait for the dialog to close. GUI thread.
void showShortcutsDialog(QWidget* parent);

// The header's Help button, whose menu opens the dialog; its F1 works anywhere in window.
QToolButton* makeHelpButton(QWidget* window);

}  // namespace telvix::ui
