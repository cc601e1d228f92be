/*
 * Turns kernel counters and sensor values into one Readings per collect. A CPU share needs two
 * readings of /proc/stat: the constructor stores the first, and each collect compares the new one
 * with the stored one before replacing it. A source that cannot be read leaves its part of the
 * result unfilled, and the rest is still collected.
 */
#include "metrics/collector.h"

#include <utility>

#include "monitor/memory_detail.h"
#include "monitor/proc_parse.h"

namespace telvix::metrics {
namespace {

// /proc/diskstats counts 512-byte sectors whatever the device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;

}  // namespace

Collector::Collector(std::filesystem::path procRoot, std::filesystem::path sysRoot,
                     std::unique_ptr<sensors::TemperatureSource> temperatures)
    : m_proc(procRoot), m_disks(procRoot, sysRoot), m_temperatures(std::move(temperatures)) {
    // If stat cannot be read here, both baselines stay empty, and the first collect that reads it
    // stores them without reporting a share.
    if (const auto stat = m_proc.read("stat")) {
        m_lastTotal = monitor::parseCpuTotal(*stat);
        m_lastPerCpu = monitor::parsePerCpu(*stat);
    }
}

void Collector::collectCpu(Readings& readings) {
    const auto stat = m_proc.read("stat");
    if (!stat) {
        return;
    }
    const auto total = monitor::parseCpuTotal(*stat);
    // A busy percentage of 25 becomes the ratio 0.25.
    if (total && m_lastTotal) {
        readings.cpuBusyRatio = monitor::busyPercent(*m_lastTotal, *total) / 100;
    }
    // A failed parse keeps the older baseline, so the next share covers a longer time instead of
    // being lost.
    if (total) {
        m_lastTotal = total;
    }
    auto perCpu = monitor::parsePerCpu(*stat);
    if (!perCpu) {
        return;
    }
    // A CPU brought on or off line changes the count: no share until the next reading.
    if (m_lastPerCpu && m_lastPerCpu->size() == perCpu->size()) {
        for (std::size_t cpu = 0; cpu < perCpu->size(); ++cpu) {
            readings.coreBusyRatios.push_back(
                monitor::busyPercent((*m_lastPerCpu)[cpu], (*perCpu)[cpu]) / 100);
        }
    }
    m_lastPerCpu = std::move(perCpu);
}

void Collector::collectTemperatures(Readings& readings) {
    if (!m_temperatures) {
        return;
    }
    if (m_collects % kTemperatureEvery == 0) {
        // Cleared before the read, so a failed refresh reports no temperatures until the next one
        // instead of repeating old values.
        m_lastTemperatures.clear();
        if (const auto temperatures = m_temperatures->read()) {
            for (const auto& sensor : *temperatures) {
                if (sensor.current) {
                    m_lastTemperatures.push_back(
                        {.chip = sensor.chip, .label = sensor.label, .celsius = *sensor.current});
                }
            }
        }
    }
    readings.temperatures = m_lastTemperatures;
}

Readings Collector::collect() {
    Readings readings;
    collectCpu(readings);
    if (const auto memory = monitor::readMemoryDetail(m_proc.root())) {
        readings.memory = UsedTotal{.usedBytes = memory->memUsed, .totalBytes = memory->memTotal};
        readings.swap = UsedTotal{.usedBytes = memory->swapUsed, .totalBytes = memory->swapTotal};
    }
    const auto netDev = m_proc.read("net/dev");
    if (auto interfaces = netDev ? monitor::parseNetInterfaces(*netDev) : std::nullopt) {
        readings.interfaces = std::move(*interfaces);
    }
    if (const auto disks = m_disks.read()) {
        for (const auto& disk : *disks) {
            // The counters are passed on as running totals, not rates: 2048 sectors become 1048576
            // bytes.
            readings.disks.push_back({.device = disk.counters.name,
                                      .readBytes = disk.counters.sectorsRead * kSectorBytes,
                                      .writtenBytes = disk.counters.sectorsWritten * kSectorBytes});
        }
    }
    collectTemperatures(readings);
    // Counted after the temperatures, so the first collect sees 0 and refreshes them, as do the
    // fifth and the ninth.
    ++m_collects;
    return readings;
}

}  // namespace telvix::metrics
