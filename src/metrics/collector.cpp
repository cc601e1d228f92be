#include "metrics/collector.h"

#include <utility>

#include "monitor/memory_detail.h"

namespace telvix::metrics {
namespace {

// /proc/diskstats counts 512-byte sectors whatever the device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;

}  // namespace

Collector::Collector(std::filesystem::path procRoot, std::filesystem::path sysRoot,
                     std::unique_ptr<sensors::TemperatureSource> temperatures)
    : m_proc(procRoot),
      m_interfaces(procRoot, sysRoot),
      m_disks(procRoot, sysRoot),
      m_temperatures(std::move(temperatures)) {}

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
    if (const auto memory = monitor::readMemoryDetail(m_proc.root())) {
        readings.memory = UsedTotal{.usedBytes = memory->memUsed, .totalBytes = memory->memTotal};
        readings.swap = UsedTotal{.usedBytes = memory->swapUsed, .totalBytes = memory->swapTotal};
    }
    if (const auto interfaces = m_interfaces.read()) {
        for (const auto& interface : *interfaces) {
            readings.interfaces.push_back({.device = interface.counters.name,
                                           .receivedBytes = interface.counters.received,
                                           .transmittedBytes = interface.counters.sent});
        }
    }
    if (const auto disks = m_disks.read()) {
        for (const auto& disk : *disks) {
            readings.disks.push_back({.device = disk.counters.name,
                                      .readBytes = disk.counters.sectorsRead * kSectorBytes,
                                      .writtenBytes = disk.counters.sectorsWritten * kSectorBytes});
        }
    }
    if (m_temperatures) {
        if (const auto temperatures = m_temperatures->read()) {
            for (const auto& sensor : *temperatures) {
                if (sensor.current) {
                    readings.temperatures.push_back(
                        {.chip = sensor.chip, .label = sensor.label, .celsius = *sensor.current});
                }
            }
        }
    }
    return readings;
}

}  // namespace telvix::metrics
