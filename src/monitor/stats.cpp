#include "monitor/stats.h"

#include <utility>

namespace telvix::monitor {

Stats makeStats(const MetricValues& values, const common::Timestamp& ts,
                std::vector<double> perCore) {
    Stats stats;
    stats.values = values;
    stats.CPU = stats.valueOr0(Metric::Cpu);
    stats.RAM = stats.valueOr0(Metric::Ram);
    stats.NetUpBps = stats.valueOr0(Metric::NetUp);
    stats.NetDownBps = stats.valueOr0(Metric::NetDown);
    stats.TS = ts;
    stats.PerCore = std::move(perCore);
    return stats;
}

std::array<double, kSeriesCount> seriesValues(const Stats& sample) {
    std::array<double, kSeriesCount> out{};
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        out[i] = sample.valueOr0(kSeriesMetrics[i]);
    }
    return out;
}

}  // namespace telvix::monitor
