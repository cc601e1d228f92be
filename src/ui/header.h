#pragma once

class QApplication;
class QToolButton;
class QWidget;

namespace telvix::ui {

struct WindowContext;

// The window's header: the lamp and status text, which follow the shared status; the number of
// stored snapshots, which follows the store, and the batteries beside it when there are any;
// Start and Pause, which start and pause the session and follow it (the one just pressed hands
// the focus to the other); and Quit, which asks as requestQuit does. GUI thread, once, after
// the dashboard is made.
QWidget* makeHeader(WindowContext& ctx, QApplication& app);

}  // namespace telvix::ui
