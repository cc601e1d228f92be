#include "monitor/sampling.h"

#include <cstdint>
#include <utility>

namespace telvix::monitor {
namespace {

// A total smaller than before means an interface went away or its counters were reset: no
// rate can be told for that span, and the unsigned difference would wrap to a huge one.
double rate(std::uint64_t previous, std::uint64_t current, double seconds) {
    return current >= previous ? static_cast<double>(current - previous) / seconds : 0;
}

}  // namespace

NetRates::Rates NetRates::update(const std::optional<NetTotals>& totals,
                                 std::chrono::steady_clock::time_point at) {
    if (!totals) {
        return {};
    }
    Rates rates;
    if (m_last) {
        const double seconds = std::chrono::duration<double>(at - m_lastAt).count();
        if (seconds > 0) {
            rates.up = rate(m_last->sent, totals->sent, seconds);
            rates.down = rate(m_last->received, totals->received, seconds);
        }
    }
    m_last = totals;
    m_lastAt = at;
    return rates;
}

void takeBaseline(ProcReader& reader, NetRates& rates, DiskSampler& disks) {
    const auto at = std::chrono::steady_clock::now();
    static_cast<void>(reader.cpuPercents());
    rates.update(reader.netTotals(), at);
    static_cast<void>(disks.sample(at));
}

Stats sampleOnce(ProcReader& reader, NetRates& rates, DiskSampler& disks) {
    const auto at = std::chrono::steady_clock::now();
    const auto ts = common::Timestamp::now();
    MetricValues values;
    auto cpu = reader.cpuPercents();
    values[Metric::Cpu] = cpu.machine;
    values[Metric::Ram] = reader.memoryUsedPercent();
    const auto net = rates.update(reader.netTotals(), at);
    values[Metric::NetUp] = net.up;
    values[Metric::NetDown] = net.down;
    double read = 0;
    double write = 0;
    for (const auto& disk : disks.sample(at)) {
        read += disk.readBps;
        write += disk.writeBps;
    }
    values[Metric::DiskRead] = read;
    values[Metric::DiskWrite] = write;
    return makeStats(values, ts, std::move(cpu.perCpu).value_or(std::vector<double>{}));
}

}  // namespace telvix::monitor
