#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Snapshots tab: Snapshot (also on Ctrl+Shift+S), the export buttons (Export Selected... also
// on Ctrl+E) and the snapshot list over the store, which follows the store's announcements.
// GUI thread, once.
Tab snapshotsTab(WindowContext& ctx);

}  // namespace telvix::ui
