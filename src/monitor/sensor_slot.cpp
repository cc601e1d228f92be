#include "monitor/sensor_slot.h"

#include <algorithm>
#include <utility>

namespace telvix::monitor {

std::optional<double> hottestCpu(const TemperatureList& readings) {
    std::optional<double> hottest;
    for (const TemperatureReading& t : readings) {
        if (t.cpu) {
            hottest = hottest ? std::max(*hottest, t.celsius) : t.celsius;
        }
    }
    return hottest;
}

std::optional<double> fastestFan(const SensorList& readings) {
    std::optional<double> fastest;
    for (const SensorReading& r : readings) {
        if (r.kind == SensorKind::Fan) {
            fastest = fastest ? std::max(*fastest, r.value) : r.value;
        }
    }
    return fastest;
}

void SensorSlot::store(TemperatureList temperatures, Clock::time_point at, SensorList others) {
    auto shared = std::make_shared<const SensorSample>(
        SensorSample{std::move(temperatures), std::move(others)});
    std::lock_guard lock(m_mutex);
    m_readings = std::move(shared);
    m_at = at;
}

std::shared_ptr<const SensorSample> SensorSlot::load(Clock::time_point at) const {
    std::lock_guard lock(m_mutex);
    if (!m_readings || at - m_at > kLifetime) {
        return nullptr;
    }
    return m_readings;
}

}  // namespace telvix::monitor
