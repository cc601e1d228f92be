#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/collector.h"

class QApplication;
class QWidget;

namespace telvix::ui {

struct WindowContext;

// A collector of the monitoring session and when it runs.
struct SessionCollector {
    common::Collector collector;
    // Asked at Start, and by startNowWanted during a session: the collector runs once it
    // holds. Empty: always.
    std::function<bool()> wanted;
    // When set, the collector runs only while this page is the current tab.
    QWidget* shownWith = nullptr;
};

// The monitoring session; GUI thread only.
struct Session {
    bool running = false;
    bool quitting = false;  // set by onQuit: the window may close now without asking
    // Whether the running session shows per-core values: the shared setting when it started, or
    // ticked
    // since. Only samples after perCoreAfter (a telemetry generation) are shown.
    bool perCoreRunning = false;
    std::uint64_t perCoreAfter = 0;
    // What Start runs, registered by Build and the tabs.
    std::vector<SessionCollector> collectors;
    // The running session's collectors: one stop ends them all. A collector tied to a page runs
    // in a group of its own (same index in pageGroups), as it stops and starts with its page.
    common::CollectorGroup group;
    std::vector<std::unique_ptr<common::CollectorGroup>> pageGroups;
    // Whether each collector registered at Start runs in this session (same index).
    std::vector<bool> started;
};

// The lamp's colour for a status text: "RUNNING" and "PAUSED" have their own, anything else
// is grey. Exact, case-sensitive match.
QColor lampColor(QStringView state);

// The text shown for a state, in the window's language.
QString statusText(QStringView state);

// Adds a collector to every session started from now on. GUI thread.
void addCollector(WindowContext& ctx, SessionCollector collector);

// Start begins a monitoring session unless one runs (and announces it, with the status
// "RUNNING"): the sampler, which forwards each sample
// (per-core figures included) into the telemetry, the history and the alert rules, the reader of
// the temperature the history records with them, and every registered collector that is wanted at
// that moment. Pause ends it (announced, status "PAUSED") and waits for its collectors, which take
// at most about one period to notice.
void onStart(WindowContext& ctx);
void onPause(WindowContext& ctx);
// Stops the logging engine and a running session, then quits the application.
void onQuit(WindowContext& ctx, QApplication& app);

// In a running session, starts each collector registered at its Start that was not wanted
// then and is now; it runs for the rest of the session. Does nothing between sessions.
void startNowWanted(WindowContext& ctx);

// Stops the current session's collectors, if any, and waits until they have ended.
void stopSession(WindowContext& ctx);

// Starts or stops the page-bound collectors of a running session as the current tab changes.
void attachSession(WindowContext& ctx);

}  // namespace telvix::ui
