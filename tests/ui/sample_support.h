#pragma once

#include "monitor/stats.h"

namespace telvix::ui {

// A sample with the four figures of the snapshot record.
inline monitor::Stats sampleOf(double cpu, double ram, double up, double down,
                               const common::Timestamp& ts = {}) {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = cpu;
    values[monitor::Metric::Ram] = ram;
    values[monitor::Metric::NetUp] = up;
    values[monitor::Metric::NetDown] = down;
    return monitor::makeStats(values, ts);
}

}  // namespace telvix::ui
