#pragma once

#include "monitor/memory_detail.h"
#include "ui/tabs/tab.h"

class QWidget;

namespace telvix::ui {

struct WindowContext;

// The Memory tab: the memory bar and its history graph, eased by the refresh loop; memory and
// swap in bytes and the swap bar, read with every sample while the tab is shown.
Tab memoryTab(WindowContext& ctx);

// Shows a reading on the Memory tab's page: memory and swap in bytes and the swap bar, or
// "No swap" and no bar on a machine without any. GUI thread.
void showMemoryDetail(QWidget* page, const monitor::MemoryDetail& detail);

}  // namespace telvix::ui
