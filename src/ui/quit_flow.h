#pragma once

#include <QStringList>

class QApplication;
class QWidget;

namespace telvix::ui {

struct WindowContext;

// What quitting now would cut short, one sentence each: a logging run, exports being written.
// Empty when nothing would be lost. GUI thread.
QStringList workQuitWouldStop(WindowContext& ctx);

// The Quit button, Ctrl+Q and closing the window come here. While quitting would stop logging
// or an export, and "Ask before quitting" is ticked, a question comes first (one at a time);
// the program quits as onQuit does once it is answered Quit, or at once when nothing is under
// way. GUI thread.
void requestQuit(WindowContext& ctx, QApplication& app);

// Quits as onQuit does, without asking, unless a quit is under way: for a request from outside
// the window, such as a signal. GUI thread.
void quitWithoutAsking(QWidget& window);

// Connects Ctrl+Q.
void attachQuit(WindowContext& ctx, QApplication& app);

}  // namespace telvix::ui
