#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "common/timestamp.h"
#include "history/sample_row.h"
#include "metrics/readings.h"
#include "monitor/sampling.h"

namespace telvix::app {

// The history rows of telvix serve, made from the readings it samples for the scrapes rather
// than from a second reading of the same files. They match what the window records: CPU, memory
// and swap shares in percent, network rates over every interface but loopback, disk rates over
// the physical disks. Used by one thread.
class HistoryRows {
public:
    using Clock = std::chrono::steady_clock;

    // Readings that start the rates, so the first row measures its own period.
    void baseline(const metrics::Readings& readings, Clock::time_point at);
    history::SampleRow next(const metrics::Readings& readings, const common::Timestamp& ts,
                            Clock::time_point at);

private:
    struct DiskBytes {
        std::uint64_t read = 0;
        std::uint64_t written = 0;
    };
    struct DiskRates {
        double read = 0;
        double write = 0;
    };
    DiskRates diskRates(const metrics::Readings& readings, Clock::time_point at);

    monitor::NetRates m_rates;
    std::map<std::string, DiskBytes, std::less<>> m_disks;  // by device, at m_disksAt
    Clock::time_point m_disksAt;
};

}  // namespace telvix::app
