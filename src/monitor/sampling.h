#pragma once

#include <chrono>
#include <optional>

#include "monitor/disks.h"
#include "monitor/proc_reader.h"
#include "monitor/stats.h"

namespace telvix::monitor {

// Byte rates between successive network readings of one sampling run. Used by one thread.
class NetRates {
public:
    struct Rates {
        double up = 0;    // bytes sent per second
        double down = 0;  // bytes received per second
    };

    // Rates since the last successful reading, 0 for the first. A failed reading (nullopt)
    // gives 0 and keeps the baseline, so the next rate spans both intervals. A total that fell
    // gives 0 in its direction. Each successful reading becomes the new baseline.
    Rates update(const std::optional<NetTotals>& totals, std::chrono::steady_clock::time_point at);

private:
    std::optional<NetTotals> m_last;
    std::chrono::steady_clock::time_point m_lastAt;
};

// Readings taken as a sampling run begins, so that its first record measures only the run's
// first period, not the pause before it: the whole-machine CPU reading becomes the previous
// one, the network totals and the disks' counters the baselines of rates.
void takeBaseline(ProcReader& reader, NetRates& rates, DiskSampler& disks);

// One sampler cycle: reads the kernel's files and builds the record, time-stamped now.
Stats sampleOnce(ProcReader& reader, NetRates& rates, DiskSampler& disks);

}  // namespace telvix::monitor
