#pragma once

#include "monitor/stats.h"

namespace telvix::metrics {

// What one scrape shows: the latest sample of the machine. Its families are declared with the
// metrics (monitor::families).
using Readings = monitor::Stats;

}  // namespace telvix::metrics
