/*
 * Keeps the latest sample, a history for each series and a short queue of timed records under one
 * mutex, and copies them out on demand. Each recorded sample raises a generation number, by which
 * a frame skips what it already holds.
 */
#include "ui/telemetry.h"

#include <algorithm>

namespace telvix::ui {

void Telemetry::record(const monitor::Stats& sample, std::chrono::steady_clock::time_point at) {
    const auto values = monitor::seriesValues(sample);
    std::lock_guard lock(m_targetsMu);
    m_lastStats = sample;
    ++m_generation;
    for (std::size_t i = 0; i < values.size(); ++i) {
        m_history[i].Add(values[i]);
    }
    if (m_recent.size() == kRecentRecords) {
        m_recent.pop_front();
    }
    m_recent.push_back({at, sample});
}

monitor::Stats Telemetry::lastStats() const {
    std::lock_guard lock(m_targetsMu);
    return m_lastStats;
}

std::uint64_t Telemetry::generation() const {
    std::lock_guard lock(m_targetsMu);
    return m_generation;
}

void Telemetry::copyInto(TelemetryFrame& frame, const SeriesSet& wanted,
                         std::optional<std::chrono::steady_clock::time_point> since) const {
    std::lock_guard lock(m_targetsMu);
    if (frame.generation != m_generation) {
        frame.targets = m_lastStats;
        frame.generation = m_generation;
    }
    for (std::size_t i = 0; i < m_history.size(); ++i) {
        // Each series has its own stamp, so one that was left out earlier is still copied although
        // the frame's targets are current.
        if (wanted[i] && frame.historyGeneration[i] != m_generation) {
            m_history[i].ValuesInto(frame.history[i]);
            frame.historyGeneration[i] = m_generation;
        }
    }
    frame.recent.clear();
    if (since) {
        // The first record after since, and the one before it, which was the latest then.
        auto first = std::find_if(m_recent.begin(), m_recent.end(),
                                  [&](const Record& r) { return r.at > *since; });
        // With records at 1, 2 and 3 s and since at 2 s, the search finds 3 and steps back to 2,
        // so both are copied. With nothing newer, the last record alone is.
        if (first != m_recent.begin()) {
            --first;
        }
        frame.recent.assign(first, m_recent.end());
    }
}

void Telemetry::copyInto(TelemetryFrame& frame) const {
    SeriesSet every;
    every.fill(true);
    copyInto(frame, every);
}

}  // namespace telvix::ui
