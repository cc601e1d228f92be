/*
 * Turns each set of readings into one row of percentages and per-second rates. CPU, memory and
 * swap shares come straight from the readings, while network and disk rates are differences
 * between growing counters and so depend on the call before. baseline stores a first set of
 * counters without making a row; each next measures from the stored counters and then replaces
 * them.
 */
#include "app/history_rows.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "monitor/proc_parse.h"

namespace telvix::app {
namespace {

std::optional<monitor::NetTotals> externalTotals(const metrics::Readings& readings) {
    if (readings.interfaces.empty()) {
        return std::nullopt;  // not read: the rates keep their baseline
    }
    return monitor::externalTotals(readings.interfaces);
}

}  // namespace

void HistoryRows::baseline(const metrics::Readings& readings, Clock::time_point at) {
    // Both results are dropped; the calls matter for the counters and times they store.
    m_rates.update(externalTotals(readings), at);
    diskRates(readings, at);
}

// A disk that appears, vanishes or whose counters step back adds nothing for that period, as
// in the window. No disks read keeps the baseline.
HistoryRows::DiskRates HistoryRows::diskRates(const metrics::Readings& readings,
                                              Clock::time_point at) {
    // m_disksAt stays as it was too, so the next rate is averaged over the whole gap.
    if (readings.disks.empty()) {
        return {};
    }
    const double seconds = std::chrono::duration<double>(at - m_disksAt).count();
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    std::map<std::string, DiskBytes, std::less<>> now;
    for (const auto& disk : readings.disks) {
        if (const auto before = m_disks.find(disk.device); before != m_disks.end()) {
            // The counters are unsigned: a step back from 500 to 100 would wrap round to a huge
            // number.
            read +=
                disk.readBytes >= before->second.read ? disk.readBytes - before->second.read : 0;
            written += disk.writtenBytes >= before->second.written
                           ? disk.writtenBytes - before->second.written
                           : 0;
        }
        now.emplace(disk.device, DiskBytes{disk.readBytes, disk.writtenBytes});
    }
    // Must be worked out before m_disks is replaced. On the first call m_disks is empty and
    // m_disksAt holds no real time yet.
    const bool measured = !m_disks.empty() && seconds > 0;
    m_disks = std::move(now);
    m_disksAt = at;
    if (!measured) {
        return {};
    }
    // A read counter that goes from 1000 to 5000 in 2 seconds gives 2000 bytes per second.
    return {static_cast<double>(read) / seconds, static_cast<double>(written) / seconds};
}

history::SampleRow HistoryRows::next(const metrics::Readings& readings, const common::Timestamp& ts,
                                     Clock::time_point at) {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = readings.cpuBusyRatio.value_or(0) * 100;
    if (readings.memory && readings.memory->totalBytes > 0) {
        values[monitor::Metric::Ram] =
            std::clamp(static_cast<double>(readings.memory->usedBytes) /
                           static_cast<double>(readings.memory->totalBytes) * 100,
                       0.0, 100.0);
    }
    const auto rates = m_rates.update(externalTotals(readings), at);
    values[monitor::Metric::NetUp] = rates.up;
    values[monitor::Metric::NetDown] = rates.down;
    const auto disks = diskRates(readings, at);
    values[monitor::Metric::DiskRead] = disks.read;
    values[monitor::Metric::DiskWrite] = disks.write;
    const monitor::Stats sample = monitor::makeStats(values, ts);
    history::SampleRow row = history::sampleRowOf(sample);
    // Swap goes into the finished row, not through makeStats. A total of 0 is skipped, as it would
    // divide by zero.
    if (readings.swap && readings.swap->totalBytes > 0) {
        row[history::Value::Swap] = 100.0 * static_cast<double>(readings.swap->usedBytes) /
                                    static_cast<double>(readings.swap->totalBytes);
    }
    return row;
}

}  // namespace telvix::app
