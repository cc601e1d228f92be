#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Fleet tab: the hosts of the Prometheus server set on the Settings tab. GUI thread, once.
Tab fleetTab(WindowContext& ctx);

// The Fleet part of the Settings tab: the server's address and, optionally, the job whose hosts
// are listed. GUI thread, once.
QWidget* fleetSettings(WindowContext& ctx);

// Shows the Fleet tab only while a server is set. GUI thread, once the tabs exist.
void attachFleet(WindowContext& ctx);

}  // namespace telvix::ui
