#pragma once

#include <QString>
#include <chrono>

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The History tab: the recorder's status, graphs of the recorded minutes over a chosen range
// with a CSV export of that range, and the snapshots of earlier runs by day with their
// exports; refreshed when it comes into view, when the history is cleared, and, while in view,
// as each minute is stored. GUI thread, once, after the tab widget is made.
Tab historyTab(WindowContext& ctx);

// The History part of the Settings tab: "Record history", the three retention periods, the size
// on disk and "Clear History…". Starts recording when it is on; announces the switch and the
// clearing to the shared settings. GUI thread, once.
QWidget* historySettings(WindowContext& ctx);

// The span the range selector offers at index i (last hour, 24 hours, 7 days, 30 days).
std::chrono::seconds historySpan(int index);

}  // namespace telvix::ui
