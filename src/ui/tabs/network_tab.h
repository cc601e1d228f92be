#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Network tab: the throughput label and the two-line history graph, eased by the refresh
// loop.
Tab networkTab(WindowContext& ctx);

}  // namespace telvix::ui
