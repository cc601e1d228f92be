#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "graph/ring_buffer.h"
#include "monitor/stats.h"

namespace telvix::ui {

inline constexpr std::size_t kHistorySize = 240;
// Recorded samples kept with their arrival time, for a refresh loop that resumes after a pause:
// at one sample every 500 ms, 16 seconds.
inline constexpr std::size_t kRecentRecords = 32;

using SeriesSet = std::array<bool, monitor::kSeriesCount>;

// A sample and when it was recorded.
struct Record {
    std::chrono::steady_clock::time_point at;
    monitor::Stats sample;
};

// What the refresh loop draws from, copied out of the telemetry in one go.
struct TelemetryFrame {
    monitor::Stats targets;        // the latest sample, which the displayed values ease toward
    std::uint64_t generation = 0;  // samples recorded so far
    // The histories asked for, oldest first, each with the generation it was copied at (0:
    // never); a history is copied again only when a sample was recorded since.
    std::array<std::vector<double>, monitor::kSeriesCount> history;
    std::array<std::uint64_t, monitor::kSeriesCount> historyGeneration{};
    // When asked for: the samples recorded since a time, oldest first, led by the one that
    // was the latest at that time (when still kept).
    std::vector<Record> recent;

    const std::vector<double>& of(monitor::Series series) const {
        return history[static_cast<std::size_t>(series)];
    }
    std::uint64_t generationOf(monitor::Series series) const {
        return historyGeneration[static_cast<std::size_t>(series)];
    }
};

// The latest sample and the last two minutes of every series, shared between the session's
// sampler, the refresh loop and capture. Every member may be called from any thread.
class Telemetry {
public:
    // The sample becomes the targets and lastStats, and each of its series values joins its
    // history, all under one lock.
    void record(const monitor::Stats& sample,
                std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
    // The latest sample; a zero TS while none has arrived.
    monitor::Stats lastStats() const;
    // Samples recorded so far.
    std::uint64_t generation() const;
    // Fills frame, reusing its storage: the targets always, the histories in wanted that changed
    // since frame last held them, and the samples recorded after since when given.
    void copyInto(TelemetryFrame& frame, const SeriesSet& wanted,
                  std::optional<std::chrono::steady_clock::time_point> since = std::nullopt) const;
    // Every history.
    void copyInto(TelemetryFrame& frame) const;

private:
    mutable std::mutex m_targetsMu;  // guards everything below
    monitor::Stats m_lastStats;
    std::uint64_t m_generation = 0;
    std::array<graph::RingBuffer, monitor::kSeriesCount> m_history =
        []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array{((void)I, graph::RingBuffer(kHistorySize))...};
    }
    (std::make_index_sequence<monitor::kSeriesCount>{});
    std::deque<Record> m_recent;  // oldest first, at most kRecentRecords
};

}  // namespace telvix::ui
