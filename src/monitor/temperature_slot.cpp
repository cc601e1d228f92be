#include "monitor/temperature_slot.h"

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

void TemperatureSlot::store(TemperatureList readings, Clock::time_point at) {
    auto shared = std::make_shared<const TemperatureList>(std::move(readings));
    std::lock_guard lock(m_mutex);
    m_readings = std::move(shared);
    m_at = at;
}

std::shared_ptr<const TemperatureList> TemperatureSlot::load(Clock::time_point at) const {
    std::lock_guard lock(m_mutex);
    if (!m_readings || at - m_at > kLifetime) {
        return nullptr;
    }
    return m_readings;
}

}  // namespace telvix::monitor
