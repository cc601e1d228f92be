#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "graph/ring_buffer.h"
#include "monitor/stats.h"

namespace telvix::ui {

inline constexpr std::size_t kHistorySize = 240;

// What the refresh loop draws from, copied out of the telemetry in one go.
struct TelemetryFrame {
    monitor::Stats targets;  // the latest sample, which the displayed values ease toward
    std::array<std::vector<double>, monitor::kSeriesCount> history;  // oldest first

    const std::vector<double>& of(monitor::Series series) const {
        return history[static_cast<std::size_t>(series)];
    }
};

// The latest sample and the last two minutes of every series, shared between the session's
// forwarding task, the refresh loop and capture. Every member may be called from any thread.
class Telemetry {
public:
    // The sample becomes the targets and lastStats, and each of its series values joins its
    // history, all under one lock.
    void record(const monitor::Stats& sample);
    // The latest sample; a zero TS while none has arrived.
    monitor::Stats lastStats() const;
    // Fills frame, reusing its storage.
    void copyInto(TelemetryFrame& frame) const;

private:
    mutable std::mutex m_targetsMu;  // guards everything below
    monitor::Stats m_lastStats;
    std::array<graph::RingBuffer, monitor::kSeriesCount> m_history =
        []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array{((void)I, graph::RingBuffer(kHistorySize))...};
    }
    (std::make_index_sequence<monitor::kSeriesCount>{});
};

}  // namespace telvix::ui
