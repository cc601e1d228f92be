#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/readings.h"

namespace telvix::metrics {

struct UsedTotal {
    std::uint64_t usedBytes = 0;
    std::uint64_t totalBytes = 0;
};

struct DiskCounters {
    std::string device;
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;
};

struct Temperature {
    std::string chip;
    std::string label;
    double celsius = 0;
};

// The machine's latest readings, as one scrape shows them. A reading that failed is empty and
// its metric is left out of the scrape rather than shown as 0. Lists keep the readers' order.
struct Readings {
    std::optional<double> cpuBusyRatio;  // whole machine over the last sampling period, 0..1
    std::vector<double> coreBusyRatios;  // per CPU in the kernel's order, 0..1
    std::optional<UsedTotal> memory;
    std::optional<UsedTotal> swap;
    std::vector<monitor::InterfaceCounters> interfaces;  // bytes since the interface came up
    std::vector<DiskCounters> disks;
    std::vector<Temperature> temperatures;
};

}  // namespace telvix::metrics
