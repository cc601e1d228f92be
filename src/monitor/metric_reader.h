#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "monitor/registry.h"

namespace telvix::monitor {

// Reads some metrics of the registry for the sampler, each period, from files under a root;
// a rate is measured against this reader's own previous reading. A value the machine does not
// offer is left unset. Used by the sampler's thread.
class MetricReader {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~MetricReader() = default;
    // The reading that starts the rates.
    virtual void baseline(Clock::time_point at) = 0;
    virtual void read(MetricValues& values, Clock::time_point at) = 0;
};

// The readers of the metrics beyond the kernel's CPU, memory, network and disk counters.
std::vector<std::unique_ptr<MetricReader>> metricReaders(const std::filesystem::path& procRoot);

}  // namespace telvix::monitor
