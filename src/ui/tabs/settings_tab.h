#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Settings tab: the snapshot toggles, text wrapping of the profile and the second per-core
// box. Built after the tabs whose controls it sets. GUI thread, once.
Tab settingsTab(WindowContext& ctx);

}  // namespace telvix::ui
