#pragma once

#include <vector>

#include "monitor/disks.h"
#include "monitor/file_systems.h"
#include "ui/tabs/tab.h"

namespace telvix::ui {

class ReadingTable;
struct WindowContext;

// The Disks tab: the disk throughput label and two-line history graph, eased by the refresh
// loop from the samples; a table of the physical disks, refreshed with each sample, and one of
// the mounted file systems, refreshed every 5 s, both while the tab is shown.
Tab diskTab(WindowContext& ctx);

// Fills the disk table: one row per physical disk; a driver that names no model (virtio) shows
// a dash there. GUI thread.
void showDisks(ReadingTable* table, const std::vector<monitor::DiskActivity>& disks);

// Fills the file-system table: one row per file system with its use bar; a hung or failed one
// says so in place of its sizes and has no bar. GUI thread.
void showFileSystems(ReadingTable* table, const std::vector<monitor::FileSystem>& systems);

}  // namespace telvix::ui
