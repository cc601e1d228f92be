#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "common/collector.h"
#include "monitor/sampler.h"
#include "monitor/sensor_slot.h"
#include "monitor/stats.h"
#include "sensors/temperatures.h"

namespace telvix::app {

// The sampling of telvix serve: the one sampler every period, and the sensors every 2 s on a
// thread of their own, their readings joining the samples. Runs from construction to
// destruction; each sample goes to onSample on the sampling thread.
class ServeSampling {
public:
    static constexpr std::chrono::milliseconds kSamplePeriod{500};
    static constexpr std::chrono::seconds kTemperaturePeriod{2};

    // temperatures: none when the machine's sensors cannot be read.
    ServeSampling(monitor::Roots roots, std::unique_ptr<sensors::SensorSource> temperatures,
                  std::function<void(monitor::Stats)> onSample,
                  std::chrono::nanoseconds period = kSamplePeriod);
    ServeSampling(const ServeSampling&) = delete;
    ServeSampling& operator=(const ServeSampling&) = delete;

private:
    monitor::SensorSlot m_slot;
    monitor::Sampler m_sampler;
    std::unique_ptr<sensors::SensorSource> m_temperatures;
    std::function<void(monitor::Stats)> m_onSample;
    common::CollectorGroup m_threads;  // last: stopped before the members they use go
};

}  // namespace telvix::app
