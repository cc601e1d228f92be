#pragma once

#include <cstdint>

namespace telvix::monitor {

// Time counters of one "cpu" line of /proc/stat, in clock ticks since boot.
struct CpuTimes {
    std::uint64_t total = 0;  // user + nice + system + idle + iowait + irq + softirq + steal
    std::uint64_t busy = 0;   // total - idle - iowait

    friend bool operator==(const CpuTimes&, const CpuTimes&) = default;
};

}  // namespace telvix::monitor
