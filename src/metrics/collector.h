#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "metrics/readings.h"
#include "monitor/disks.h"
#include "monitor/proc_reader.h"
#include "monitor/readings.h"
#include "sensors/temperatures.h"

namespace telvix::metrics {

// Takes the machine's readings from the kernel's files under a /proc and a /sys root ("/proc"
// and "/sys" normally, fixture folders in tests) and temperatures from a source (none: the
// machine's sensors cannot be read). CPU shares cover the time since the previous collect (the
// first since construction). Used by one thread.
class Collector {
public:
    // A sensor refresh costs more than every other reading together and temperatures change
    // slowly, so they are read on every fourth collect only (every two seconds for serve).
    static constexpr std::size_t kTemperatureEvery = 4;

    explicit Collector(std::filesystem::path procRoot = "/proc",
                       std::filesystem::path sysRoot = "/sys",
                       std::unique_ptr<sensors::TemperatureSource> temperatures = nullptr);

    Readings collect();

private:
    void collectCpu(Readings& readings);
    void collectTemperatures(Readings& readings);

    monitor::ProcReader m_proc;
    monitor::DiskReader m_disks;
    std::unique_ptr<sensors::TemperatureSource> m_temperatures;
    // One reading of /proc/stat gives both shares.
    std::optional<monitor::CpuTimes> m_lastTotal;
    std::optional<std::vector<monitor::CpuTimes>> m_lastPerCpu;
    std::vector<Temperature> m_lastTemperatures;
    std::size_t m_collects = 0;
};

}  // namespace telvix::metrics
