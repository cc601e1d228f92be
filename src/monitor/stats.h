#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "common/timestamp.h"
#include "monitor/batteries.h"
#include "monitor/disks.h"
#include "monitor/gpu/gpu.h"
#include "monitor/memory_detail.h"
#include "monitor/net_interfaces.h"
#include "monitor/registry.h"
#include "monitor/sensor_slot.h"

namespace telvix::monitor {

// The per-device tables of one sample, each empty when its reading failed.
struct Devices {
    std::vector<DiskActivity> disks;            // the physical disks, in the kernel's order
    std::vector<InterfaceActivity> interfaces;  // every interface, in the kernel's order
    std::optional<MemoryDetail> memory;
    TemperatureList temperatures;  // when their collector ran lately
    SensorList sensors;            // fans, voltages, power and current, likewise
    std::vector<BatteryReading> batteries;
    GpuList gpus;
};

// One telemetry sample: everything one sampler cycle measures. A zero TS means no sample has
// arrived yet. The four figures of the snapshot record are values of their metrics too, 0
// where the reading failed.
struct Stats {
    double CPU = 0;            // whole-machine busy percentage, 0..100
    double RAM = 0;            // memory used percentage, 0..100
    double NetUpBps = 0;       // bytes sent per second, all interfaces
    double NetDownBps = 0;     // bytes received per second, all interfaces
    common::Timestamp TS;      // local wall-clock time at the start of the sample's cycle
    MetricValues values = {};  // every metric the cycle read
    // Busy percentage of every CPU, in the kernel's order; empty when it could not be read.
    std::vector<double> PerCore = {};
    // Shared, as the sample is copied to every view; none in a sample made by hand.
    std::shared_ptr<const Devices> devices = {};

    double valueOr0(Metric metric) const { return values[metric].value_or(0); }
};

// The sample of these values, time-stamped ts, with its record's four figures taken from them.
Stats makeStats(const MetricValues& values, const common::Timestamp& ts,
                std::vector<double> perCore = {});

// The metrics the live graphs draw over their last two minutes, one value per sample each.
enum class Series : std::size_t { CPU, RAM, NetUpBps, NetDownBps, DiskReadBps, DiskWriteBps };
inline constexpr std::array kSeriesMetrics{Metric::Cpu,     Metric::Ram,      Metric::NetUp,
                                           Metric::NetDown, Metric::DiskRead, Metric::DiskWrite};
inline constexpr std::size_t kSeriesCount = kSeriesMetrics.size();
static_assert(static_cast<std::size_t>(Series::DiskWriteBps) + 1 == kSeriesCount,
              "every Series names its metric in kSeriesMetrics");

// A sample's value of every series, in the order of Series; 0 where it lacks one.
std::array<double, kSeriesCount> seriesValues(const Stats& sample);

}  // namespace telvix::monitor
