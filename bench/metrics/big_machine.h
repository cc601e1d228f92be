/*
 * Builds one fixed set of readings in memory, so that benchmarks of the metrics output have a
 * large and repeatable input that does not depend on the host. The overall value and the per-core
 * list go through makeStats, and the device tables are attached to its result afterwards.
 */
#pragma once

#include <memory>
#include <string>

#include "metrics/readings.h"

namespace telvix::metrics {

// A large server: 64 CPUs, 8 disks, 16 interfaces and 8 temperature sensors.
inline Readings bigMachine() {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = 43.75;
    std::vector<double> perCore;
    for (int cpu = 0; cpu < 64; ++cpu) {
        // The added third gives fractions that do not end, so the values have many digits to
        // format: cpu 0 yields 33.333...
        perCore.push_back((cpu / 64.0 + 1.0 / 3) * 100);
    }
    auto devices = std::make_shared<monitor::Devices>();
    devices->memory = monitor::MemoryDetail{.memTotal = 274'877'906'944,
                                            .memUsed = 87'654'321'024,
                                            .swapTotal = 68'719'476'736,
                                            .swapUsed = 1'234'567'168};
    for (int i = 0; i < 16; ++i) {
        monitor::InterfaceActivity interface;
        interface.name = "enp" + std::to_string(i) + "s0f1";
        // Adding the index gives every interface its own totals while the number of digits stays
        // the same.
        interface.received = 98'765'432'101'234u + i;
        interface.sent = 12'345'678'901'234u + i;
        devices->interfaces.push_back(interface);
    }
    for (int i = 0; i < 8; ++i) {
        monitor::DiskActivity disk;
        disk.name = "nvme" + std::to_string(i) + "n1";
        disk.readBytes = 7'654'321'098'752u + i;
        disk.writtenBytes = 3'210'987'654'144u + i;
        devices->disks.push_back(disk);
    }
    for (int i = 0; i < 8; ++i) {
        // Integer division puts four sensors on each chip: 0 to 3 fall under coretemp-isa-0000 and
        // 4 to 7 under coretemp-isa-0001, with readings from 40.5 to 47.5.
        devices->temperatures.push_back({"coretemp-isa-000" + std::to_string(i / 4),
                                         "Core " + std::to_string(i), 40.5 + i, true});
    }
    Readings r = monitor::makeStats(values, {}, std::move(perCore));
    // The tables are complete before this point; the move hands over the only pointer to them
    // without copying.
    r.devices = std::move(devices);
    return r;
}

}  // namespace telvix::metrics
