#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Network tab: the throughput label and the two-line history graph, eased by the refresh
// loop; a table of every interface, loopback last, refreshed with every sample while the tab
// is shown.
Tab networkTab(WindowContext& ctx);

}  // namespace telvix::ui
