#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The CPU tab: the load bar and its history graph, eased by the refresh loop, and the per-core
// rows with their toggle, which follows the shared setting (ticked during a session, the rows
// show for the rest of it); the rows show each new sample's per-core figures in sessions started
// with the toggle ticked. GUI thread, once.
Tab cpuTab(WindowContext& ctx);

}  // namespace telvix::ui
