#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

inline constexpr const char* kCollectingText =
    "Collecting system profile...\n\nThis may take a few seconds depending on installed tools.";

// The System tab: title, build, the profile options and Refresh Profile (also on F5), the
// profile text, which wraps as the shared setting says. Refresh Profile disables itself, shows
// the collecting message and starts the collection task, which stores the report as the profile
// text, then shows it and enables the button again. GUI thread, once.
Tab systemTab(WindowContext& ctx);

}  // namespace telvix::ui
