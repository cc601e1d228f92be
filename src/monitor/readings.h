#pragma once

#include <cstdint>

// What the readers take from the kernel's files, before any rate or share is worked out.
namespace telvix::monitor {

// Time counters of one "cpu" line of /proc/stat, in clock ticks since boot.
struct CpuTimes {
    std::uint64_t total = 0;  // user + nice + system + idle + iowait + irq + softirq + steal
    std::uint64_t busy = 0;   // total - idle - iowait

    friend bool operator==(const CpuTimes&, const CpuTimes&) = default;
};

// Byte counters summed over every interface of /proc/net/dev, loopback included.
struct NetTotals {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

}  // namespace telvix::monitor
