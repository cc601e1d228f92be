#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Memory tab: the memory bar and its history graph, eased by the refresh loop; memory and
// swap in bytes and the swap bar, read with every sample while the tab is shown.
Tab memoryTab(WindowContext& ctx);

}  // namespace telvix::ui
