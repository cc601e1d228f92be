#pragma once

#include <filesystem>

#include "metrics/readings.h"
#include "monitor/proc_reader.h"

namespace telvix::metrics {

// Takes the machine's readings from the kernel's files under a /proc root ("/proc" normally,
// a fixture folder in tests). CPU shares cover the time since the previous collect (the first
// since construction). Used by one thread.
class Collector {
public:
    explicit Collector(std::filesystem::path procRoot = "/proc");

    Readings collect();

private:
    monitor::ProcReader m_proc;
};

}  // namespace telvix::metrics
