#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

class QApplication;

namespace telvix::ui {

struct WindowContext;

// The lamp's colour for a status text: "RUNNING" and "PAUSED" have their own, anything else
// is grey. Exact, case-sensitive match.
QColor lampColor(QStringView state);

// The header's status text and lamp. GUI thread only, like everything here.
void setStatus(WindowContext& ctx, const QString& state);

// Start begins a monitoring session unless one runs: the sampling and forwarding tasks, and
// the per-core task when the per-core box is ticked at that moment. Pause ends it and waits
// for its tasks, which take at most about one sampling period to notice.
void onStart(WindowContext& ctx);
void onPause(WindowContext& ctx);
// Stops the logging engine and a running session, then quits the application.
void onQuit(WindowContext& ctx, QApplication& app);

// Cancels the current session, if any, and waits until its tasks have ended.
void stopSession(WindowContext& ctx);

// Connects Start, Pause and Quit.
void attachSession(WindowContext& ctx, QApplication& app);

}  // namespace telvix::ui
