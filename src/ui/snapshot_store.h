#pragma once

#include <cstddef>
#include <vector>

#include "snapshot/snapshot.h"

namespace telvix::ui {

struct WindowContext;

inline constexpr std::size_t kSnapshotReserve = 512;

// Captures the latest sample with the current profile and stores it, and announces it on the
// GUI thread. False, with nothing
// changed, while no sample has arrived yet. Any thread; never waits for the GUI thread.
bool buildAndStoreSnapshot(WindowContext& ctx);

// An independent copy of the store, oldest first; equal time stamps in no fixed order.
// Any thread.
std::vector<snapshot::Snapshot> snapshotsCopy(WindowContext& ctx);

}  // namespace telvix::ui
