#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Memory tab: the memory bar and its history graph, eased by the refresh loop.
Tab memoryTab(WindowContext& ctx);

}  // namespace telvix::ui
