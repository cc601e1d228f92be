#include "metrics/collector.h"

#include <utility>

namespace telvix::metrics {

Collector::Collector(std::filesystem::path procRoot) : m_proc(std::move(procRoot)) {}

Readings Collector::collect() {
    Readings readings;
    if (const auto cpu = m_proc.cpuPercent(); cpu && !cpu->empty()) {
        readings.cpuBusyRatio = cpu->front() / 100;
    }
    if (auto cores = m_proc.perCpuPercent()) {
        for (double& core : *cores) {
            core /= 100;
        }
        readings.coreBusyRatios = std::move(*cores);
    }
    return readings;
}

}  // namespace telvix::metrics
