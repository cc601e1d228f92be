/*
 * Samples on background threads from construction on. One thread, started only when there are
 * sensors, reads them into m_slot; the other calls the sampler, which was given that slot, and
 * passes the result to m_onSample. The slot is what the two threads share.
 */
#include "app/serve_sampling.h"

#include <utility>

#include "common/timestamp.h"

namespace telvix::app {

ServeSampling::ServeSampling(monitor::Roots roots,
                             std::unique_ptr<sensors::SensorSource> temperatures,
                             std::function<void(monitor::Stats)> onSample,
                             std::chrono::nanoseconds period)
    : m_sampler(std::move(roots), &m_slot),
      m_temperatures(std::move(temperatures)),
      m_onSample(std::move(onSample)) {
    if (m_temperatures) {
        m_threads.start(common::freshEvery(
            kTemperaturePeriod,
            [this] {
                return [this] {
                    // A failed read empties the list: no temperature is better than a stale one.
                    const auto readings = m_temperatures->read();
                    const auto others = m_temperatures->readMeasurements();
                    m_slot.store(
                        readings ? sensors::sampleReadings(*readings) : monitor::TemperatureList{},
                        monitor::Sampler::Clock::now(),
                        others ? sensors::sampleReadings(*others) : monitor::SensorList{});
                };
            },
            "temperatures"));
    }
    // Done before the sampler's thread starts, so the first sample has something to measure its
    // rates from and no two threads are in the sampler at once.
    m_sampler.baseline(monitor::Sampler::Clock::now());
    m_threads.start(common::every(
        period,
        [this] {
            const auto at = monitor::Sampler::Clock::now();
            m_onSample(m_sampler.sample(at, common::Timestamp::now()));
        },
        "sampler"));
}

}  // namespace telvix::app
