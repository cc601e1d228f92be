#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "common/ticker.h"
#include "monitor/sampler.h"
#include "monitor/sensor_slot.h"
#include "monitor/stats.h"
#include "sensors/temperatures.h"

namespace telvix::app {

// The sampling of telvix serve without history: a sample is taken only when a scrape asks for
// one, so nothing wakes between scrapes. Each sample measures its rates over the time since the
// previous one, the first since construction. Used by the server's thread only.
class ScrapeSampling {
public:
    // A scrape sooner than this after the last sample gets that sample again: a rate over a
    // moment would be noise, and every scraper sees the same counters.
    static constexpr std::chrono::milliseconds kShortestPeriod{500};

    // temperatures: none when the machine's sensors cannot be read. The sample times come
    // from clock.
    ScrapeSampling(monitor::Roots roots, std::unique_ptr<sensors::SensorSource> temperatures,
                   common::TickClock& clock = common::steadyTickClock());
    ScrapeSampling(const ScrapeSampling&) = delete;
    ScrapeSampling& operator=(const ScrapeSampling&) = delete;

    // The readings for a scrape now; none within kShortestPeriod of construction.
    std::shared_ptr<const monitor::Stats> readings();

private:
    common::TickClock& m_clock;
    monitor::SensorSlot m_slot;
    monitor::Sampler m_sampler;
    std::unique_ptr<sensors::SensorSource> m_temperatures;
    common::TickClock::time_point m_lastAt;
    std::shared_ptr<const monitor::Stats> m_last;
};

}  // namespace telvix::app
