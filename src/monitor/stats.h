#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "common/timestamp.h"

namespace telvix::monitor {

// One telemetry sample: everything one sampler cycle measures. A zero TS means no sample has
// arrived yet. A new measurement is a field here, filled by sampleOnce; one that the graphs
// draw over time is also a Series below.
struct Stats {
    double CPU = 0;           // whole-machine busy percentage, 0..100
    double RAM = 0;           // memory used percentage, 0..100
    double NetUpBps = 0;      // bytes sent per second, all interfaces
    double NetDownBps = 0;    // bytes received per second, all interfaces
    common::Timestamp TS;     // local wall-clock time at the start of the sample's cycle
    double DiskReadBps = 0;   // bytes read per second, all physical disks
    double DiskWriteBps = 0;  // bytes written per second, all physical disks
    // Busy percentage of every CPU, in the kernel's order; empty when it could not be read.
    std::vector<double> PerCore = {};
};

// The values of a sample that are kept as history, one value per sample each.
enum class Series : std::size_t { CPU, RAM, NetUpBps, NetDownBps, DiskReadBps, DiskWriteBps };
inline constexpr std::size_t kSeriesCount = 6;

// A sample's value of every series, in the order of Series.
inline std::array<double, kSeriesCount> seriesValues(const Stats& sample) {
    return {sample.CPU,        sample.RAM,         sample.NetUpBps,
            sample.NetDownBps, sample.DiskReadBps, sample.DiskWriteBps};
}

}  // namespace telvix::monitor
