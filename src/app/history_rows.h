#pragma once

#include <chrono>

#include "common/timestamp.h"
#include "history/sample_row.h"
#include "metrics/readings.h"
#include "monitor/sampling.h"

namespace telvix::app {

// The history rows of telvix serve, made from the readings it samples for the scrapes rather
// than from a second reading of the same files. They match what the window records: CPU and
// memory shares in percent, network rates over every interface but loopback. Used by one thread.
class HistoryRows {
public:
    using Clock = std::chrono::steady_clock;

    // Readings that start the rates, so the first row measures its own period.
    void baseline(const metrics::Readings& readings, Clock::time_point at);
    history::SampleRow next(const metrics::Readings& readings, const common::Timestamp& ts,
                            Clock::time_point at);

private:
    monitor::NetRates m_rates;
};

}  // namespace telvix::app
