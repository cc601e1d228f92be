#pragma once

#include <chrono>
#include <optional>

#include "monitor/readings.h"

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

}  // namespace telvix::monitor
