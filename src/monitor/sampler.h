#pragma once

#include <chrono>
#include <stop_token>

#include "common/handoff.h"
#include "common/ticker.h"
#include "monitor/proc_reader.h"
#include "monitor/stats.h"

namespace telvix::monitor {

// Samples every period (the first sample one period after the call) and hands each record
// to out, waiting until it is taken. The call takes fresh CPU and network baselines, so the
// first record measures its own first period. Returns when stop is requested; never closes out.
// The ticks come from clock.
void Start(std::stop_token stop, common::Handoff<Stats>& out, ProcReader& reader,
           std::chrono::nanoseconds period = std::chrono::milliseconds(500),
           common::TickClock& clock = common::steadyTickClock());

// The same on the process-wide reader of /proc.
void Start(std::stop_token stop, common::Handoff<Stats>& out);

}  // namespace telvix::monitor
