#pragma once

#include <cstdint>
#include <string>

// What the readers take from the kernel's files, before any rate or share is worked out.
namespace telvix::monitor {

// Time counters of one "cpu" line of /proc/stat, in clock ticks since boot.
struct CpuTimes {
    std::uint64_t total = 0;  // user + nice + system + idle + iowait + irq + softirq + steal
    std::uint64_t busy = 0;   // total - idle - iowait

    friend bool operator==(const CpuTimes&, const CpuTimes&) = default;
};

// Byte counters summed over every interface of /proc/net/dev but loopback.
struct NetTotals {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

// Byte counters of one interface of /proc/net/dev, since it came up.
struct InterfaceCounters {
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    friend bool operator==(const InterfaceCounters&, const InterfaceCounters&) = default;
};

}  // namespace telvix::monitor
