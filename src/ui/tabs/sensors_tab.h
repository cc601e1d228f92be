#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Sensors tab: a table of every temperature input and a two-minute graph of the hottest
// processor reading, and a table of the fans, voltages, power and current inputs chip by chip,
// refreshed every 2 s while the tab is shown; one line saying so when the machine has no
// temperature sensors. The readings come from the window's shared sensor source.
Tab sensorsTab(WindowContext& ctx);

}  // namespace telvix::ui
