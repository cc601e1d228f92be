#pragma once

#include <filesystem>
#include <memory>

#include "metrics/readings.h"
#include "monitor/disks.h"
#include "monitor/net_interfaces.h"
#include "monitor/proc_reader.h"
#include "sensors/temperatures.h"

namespace telvix::metrics {

// Takes the machine's readings from the kernel's files under a /proc and a /sys root ("/proc"
// and "/sys" normally, fixture folders in tests) and temperatures from a source (none: the
// machine's sensors cannot be read). CPU shares cover the time since the previous collect (the
// first since construction). Used by one thread.
class Collector {
public:
    explicit Collector(std::filesystem::path procRoot = "/proc",
                       std::filesystem::path sysRoot = "/sys",
                       std::unique_ptr<sensors::TemperatureSource> temperatures = nullptr);

    Readings collect();

private:
    monitor::ProcReader m_proc;
    monitor::NetInterfaceReader m_interfaces;
    monitor::DiskReader m_disks;
    std::unique_ptr<sensors::TemperatureSource> m_temperatures;
};

}  // namespace telvix::metrics
