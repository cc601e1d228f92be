#pragma once

#include <string>

#include "metrics/readings.h"

namespace telvix::metrics {

// A large server: 64 CPUs, 8 disks, 16 interfaces and 8 temperature sensors.
inline Readings bigMachine() {
    Readings r;
    r.cpuBusyRatio = 0.4375;
    for (int cpu = 0; cpu < 64; ++cpu) {
        r.coreBusyRatios.push_back(cpu / 64.0 + 1.0 / 3);
    }
    r.memory = UsedTotal{.usedBytes = 87'654'321'024, .totalBytes = 274'877'906'944};
    r.swap = UsedTotal{.usedBytes = 1'234'567'168, .totalBytes = 68'719'476'736};
    for (int i = 0; i < 16; ++i) {
        r.interfaces.push_back(
            {"enp" + std::to_string(i) + "s0f1", 98'765'432'101'234u + i, 12'345'678'901'234u + i});
    }
    for (int i = 0; i < 8; ++i) {
        r.disks.push_back(
            {"nvme" + std::to_string(i) + "n1", 7'654'321'098'752u + i, 3'210'987'654'144u + i});
    }
    for (int i = 0; i < 8; ++i) {
        r.temperatures.push_back(
            {"coretemp-isa-000" + std::to_string(i / 4), "Core " + std::to_string(i), 40.5 + i});
    }
    return r;
}

}  // namespace telvix::metrics
