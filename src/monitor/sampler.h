#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "common/handoff.h"
#include "common/ticker.h"
#include "common/timestamp.h"
#include "monitor/disks.h"
#include "monitor/metric_reader.h"
#include "monitor/net_interfaces.h"
#include "monitor/proc_reader.h"
#include "monitor/sampling.h"
#include "monitor/sensor_slot.h"
#include "monitor/stats.h"

namespace telvix::monitor {

// The one sampler of the window, telvix serve and telvix snapshot: each period it reads every
// kernel file once and makes one sample of it, the totals and the per-device tables alike, with
// the temperatures its slot holds. Every rate is measured against this sampler's own previous
// reading. Used by one thread.
class Sampler {
public:
    using Clock = std::chrono::steady_clock;

    // temperatures: where a collector of their own leaves them; none to sample without.
    explicit Sampler(Roots roots = {}, const SensorSlot* temperatures = nullptr);

    // Readings that start the rates, so that the next sample measures only the time since.
    void baseline(Clock::time_point at);
    // One cycle: every reading, at the steady time at, time-stamped ts.
    Stats sample(Clock::time_point at, const common::Timestamp& ts);

private:
    ProcReader m_proc;
    KernelFile m_meminfo;
    NetInterfaceReader m_interfaces;
    NetRates m_netRates;
    InterfaceRates m_interfaceRates;
    DiskSampler m_disks;
    std::vector<std::unique_ptr<MetricReader>> m_readers;
    const SensorSlot* m_temperatures;
};

// Called with each record on the sampling thread, in order; the next tick waits for it.
using SampleSink = std::function<void(Stats)>;

// Samples every period (the first sample one period after the call) and gives each record
// to deliver. Takes fresh baselines first, so the first record measures its own first period.
// Returns when stop is requested. The ticks come from clock.
void Start(std::stop_token stop, const SampleSink& deliver, Sampler& sampler,
           std::chrono::nanoseconds period = std::chrono::milliseconds(500),
           common::TickClock& clock = common::steadyTickClock());

// The same, handing each record to out and waiting until it is taken; never closes out.
void Start(std::stop_token stop, common::Handoff<Stats>& out, Sampler& sampler,
           std::chrono::nanoseconds period = std::chrono::milliseconds(500),
           common::TickClock& clock = common::steadyTickClock());

}  // namespace telvix::monitor
