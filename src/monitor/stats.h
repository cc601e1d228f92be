#pragma once

#include "common/timestamp.h"

namespace telvix::monitor {

// One telemetry sample. A zero TS means no sample has arrived yet.
struct Stats {
    double CPU = 0;         // whole-machine busy percentage, 0..100
    double RAM = 0;         // memory used percentage, 0..100
    double NetUpBps = 0;    // bytes sent per second, all interfaces
    double NetDownBps = 0;  // bytes received per second, all interfaces
    common::Timestamp TS;   // local wall-clock time at the start of the sample's cycle
};

}  // namespace telvix::monitor
