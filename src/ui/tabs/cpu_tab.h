#pragma once

#include <span>

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The CPU tab: the load bar and its history graph, eased by the refresh loop, and the per-core
// rows with their toggle; the rows show each new sample's per-core figures in sessions started
// with the toggle ticked. GUI thread, once.
Tab cpuTab(WindowContext& ctx);

// Ticks or clears both per-core check boxes and shows or hides the per-core rows. Ticked
// during a session, it starts the per-core collector for the rest of the session.
void setShowPerCore(WindowContext& ctx, bool show);

// Replaces the per-core rows by count rows "Core 0", "Core 1", ... each above its bar.
void rebuildPerCoreBars(WindowContext& ctx, int count);
// Shows per-CPU percentages, rebuilding the rows first when the CPU count differs.
void showPerCoreValues(WindowContext& ctx, std::span<const double> percents);

}  // namespace telvix::ui
