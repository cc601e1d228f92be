#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "graph/ring_buffer.h"
#include "monitor/stats.h"

namespace telvix::ui {

inline constexpr std::size_t kHistorySize = 240;

// What the refresh loop draws from, copied out of the telemetry in one go.
struct TelemetryFrame {
    monitor::Stats targets;        // the latest sample, which the displayed values ease toward
    std::uint64_t generation = 0;  // samples recorded so far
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
    // Samples recorded so far.
    std::uint64_t generation() const;
    // Fills frame, reusing its storage.
    void copyInto(TelemetryFrame& frame) const;

private:
    mutable std::mutex m_targetsMu;  // guards everything below
    monitor::Stats m_lastStats;
    std::uint64_t m_generation = 0;
    std::array<graph::RingBuffer, monitor::kSeriesCount> m_history{
        graph::RingBuffer(kHistorySize), graph::RingBuffer(kHistorySize),
        graph::RingBuffer(kHistorySize), graph::RingBuffer(kHistorySize)};
};

}  // namespace telvix::ui
