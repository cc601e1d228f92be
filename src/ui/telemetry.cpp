#include "ui/telemetry.h"

namespace telvix::ui {

void Telemetry::record(const monitor::Stats& sample) {
    const auto values = monitor::seriesValues(sample);
    std::lock_guard lock(m_targetsMu);
    m_lastStats = sample;
    ++m_generation;
    for (std::size_t i = 0; i < values.size(); ++i) {
        m_history[i].Add(values[i]);
    }
}

monitor::Stats Telemetry::lastStats() const {
    std::lock_guard lock(m_targetsMu);
    return m_lastStats;
}

std::uint64_t Telemetry::generation() const {
    std::lock_guard lock(m_targetsMu);
    return m_generation;
}

void Telemetry::copyInto(TelemetryFrame& frame) const {
    std::lock_guard lock(m_targetsMu);
    frame.targets = m_lastStats;
    frame.generation = m_generation;
    for (std::size_t i = 0; i < m_history.size(); ++i) {
        m_history[i].ValuesInto(frame.history[i]);
    }
}

}  // namespace telvix::ui
