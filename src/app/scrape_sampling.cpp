/*
 * Takes a sample when asked: the sensors go into m_slot first, then the sampler, which was given
 * that slot, takes its readings, and the result is kept for callers that come back too soon.
 */
#include "app/scrape_sampling.h"

#include <utility>

#include "common/timestamp.h"

namespace telvix::app {

ScrapeSampling::ScrapeSampling(monitor::Roots roots,
                               std::unique_ptr<sensors::SensorSource> temperatures,
                               common::TickClock& clock)
    : m_clock(clock),
      m_sampler(std::move(roots), &m_slot),
      m_temperatures(std::move(temperatures)),
      m_lastAt(clock.now()) {
    m_sampler.baseline(m_lastAt);
}

std::shared_ptr<const monitor::Stats> ScrapeSampling::readings() {
    const auto at = m_clock.now();
    // A call 400 ms after a sample gets the kept one and leaves m_lastAt alone, so frequent
    // callers cannot put off the next sample.
    if (at - m_lastAt < kShortestPeriod) {
        return m_last;
    }
    if (m_temperatures) {
        // A failed read empties the list: no temperature is better than a stale one.
        const auto read = m_temperatures->read();
        m_slot.store(read ? sensors::sampleReadings(*read) : monitor::TemperatureList{}, at);
    }
    m_last = std::make_shared<const monitor::Stats>(
        m_sampler.sample(at, common::Timestamp::local(m_clock.wallTime(at))));
    m_lastAt = at;
    return m_last;
}

}  // namespace telvix::app
