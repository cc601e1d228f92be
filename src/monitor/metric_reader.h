#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "monitor/registry.h"

namespace telvix::monitor {

struct Devices;

// Where the kernel's files are: "/proc" and "/sys" normally, fixture folders in tests.
struct Roots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    std::filesystem::path share = "/usr/share";  // where pci.ids names the devices
};

// Reads some metrics of the registry for the sampler, each period, from files under the roots,
// and the per-device table they belong to where there is one; a rate is measured against this
// reader's own previous reading. A value the machine does not offer is left unset. Used by the
// sampler's thread.
class MetricReader {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~MetricReader() = default;
    // The reading that starts the rates.
    virtual void baseline(Clock::time_point at) = 0;
    virtual void read(MetricValues& values, Devices& devices, Clock::time_point at) = 0;
};

// The readers of the metrics beyond the kernel's CPU, memory, network and disk counters.
std::vector<std::unique_ptr<MetricReader>> metricReaders(const Roots& roots);

}  // namespace telvix::monitor
