#pragma once

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// The Snapshots tab: Snapshot, the export buttons and the snapshot list over the store; shows
// the count in the header. GUI thread, once.
Tab snapshotsTab(WindowContext& ctx);

}  // namespace telvix::ui
