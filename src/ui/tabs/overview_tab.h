#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Overview tab: small graphs of CPU, memory, network and disk with their scales, swap, the
// hottest processor, pressure where the kernel reports it, and the five busiest processes, on
// one page that fits a 1366 by 768 window. It draws from the same samples as the other tabs;
// the processes are read while the tab shows during a session. GUI thread, once.
Tab overviewTab(WindowContext& ctx);

}  // namespace telvix::ui
