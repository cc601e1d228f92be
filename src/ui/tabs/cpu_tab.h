#pragma once

#include <span>

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The CPU tab: the load bar and its history graph, eased by the refresh loop, and the per-core
// rows with their toggle, which follows the shared setting (ticked during a session, the rows
// show for the rest of it); the rows show each new sample's per-core figures in sessions started
// with the toggle ticked. GUI thread, once.
Tab cpuTab(WindowContext& ctx);

// Up to this many cores are shown as rows; more, as the cells of a grid: a page 768 high
// holds about eight rows beside the graph.
inline constexpr int kMostPerCoreRows = 8;

// Replaces the per-core rows by count rows "Core 0", "Core 1", ... each above its bar, or by a
// grid of count cells named so when there are more than kMostPerCoreRows.
void rebuildPerCoreBars(WindowContext& ctx, int count);
// Shows per-CPU percentages, rebuilding the rows first when the CPU count differs.
void showPerCoreValues(WindowContext& ctx, std::span<const double> percents);

}  // namespace telvix::ui
