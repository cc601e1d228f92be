#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Processes tab: the process list with its filter, End Process and Kill Process. Its
// collector reads /proc once a second on a thread of its own, only while monitoring runs and
// this tab is the current one. GUI thread, once.
Tab processesTab(WindowContext& ctx);

}  // namespace telvix::ui
