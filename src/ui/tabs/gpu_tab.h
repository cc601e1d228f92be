#pragma once

#include <vector>

#include "monitor/gpu/gpu.h"
#include "monitor/gpu/gpu_memory.h"
#include "ui/tabs/tab.h"

namespace telvix::ui {

class ReadingTable;
struct WindowContext;

// The GPU tab: each GPU's busy share, memory, temperature and power from the samples, each with
// a graph of the samples since the tab first showed it, and the processes' GPU memory, read
// every 2 s while the tab shows. Its title shows only when the window, as it first shows, finds
// a GPU under its roots.
Tab gpuTab(WindowContext& ctx);

// Fills the processes' table: one row per process and GPU, the GPU by its id where a sample
// named it. GUI thread.
void showGpuProcesses(ReadingTable* table, const std::vector<monitor::ProcessGpuMemory>& processes,
                      const monitor::GpuList& gpus);

}  // namespace telvix::ui
