#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// In English; the tab shows it translated.
inline constexpr const char* kCollectingText = QT_TRANSLATE_NOOP(
    "SystemTab",
    "Collecting system profile...\n\nThis may take a few seconds depending on installed tools.");

// The System tab: title, build, the profile options and Refresh Profile (also on F5), the
// profile text, which wraps as the shared setting says. Refresh Profile disables itself, shows
// the collecting message and starts the collection task, which stores the report as the profile
// text, then shows it and enables the button again. GUI thread, once.
Tab systemTab(WindowContext& ctx);

}  // namespace telvix::ui
