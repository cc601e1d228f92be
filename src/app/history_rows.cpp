#include "app/history_rows.h"

#include <algorithm>
#include <optional>

#include "monitor/proc_parse.h"

namespace telvix::app {
namespace {

std::optional<monitor::NetTotals> externalTotals(const metrics::Readings& readings) {
    if (readings.interfaces.empty()) {
        return std::nullopt;  // not read: the rates keep their baseline
    }
    monitor::NetTotals totals;
    for (const auto& interface : readings.interfaces) {
        if (!monitor::isLoopback(interface.device)) {
            totals.sent += interface.transmittedBytes;
            totals.received += interface.receivedBytes;
        }
    }
    return totals;
}

}  // namespace

void HistoryRows::baseline(const metrics::Readings& readings, Clock::time_point at) {
    m_rates.update(externalTotals(readings), at);
}

history::SampleRow HistoryRows::next(const metrics::Readings& readings, const common::Timestamp& ts,
                                     Clock::time_point at) {
    monitor::Stats sample;
    sample.TS = ts;
    sample.CPU = readings.cpuBusyRatio.value_or(0) * 100;
    if (readings.memory && readings.memory->totalBytes > 0) {
        sample.RAM = std::clamp(static_cast<double>(readings.memory->usedBytes) /
                                    static_cast<double>(readings.memory->totalBytes) * 100,
                                0.0, 100.0);
    }
    const auto rates = m_rates.update(externalTotals(readings), at);
    sample.NetUpBps = rates.up;
    sample.NetDownBps = rates.down;
    return history::sampleRowOf(sample);
}

}  // namespace telvix::app
