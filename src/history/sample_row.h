#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/timestamp.h"
#include "monitor/registry.h"
#include "monitor/stats.h"

namespace telvix::history {

// The readings a sample may carry, named by their metric; a machine without swap, disks or
// sensors leaves some out. Only recorded metrics (those with a column) index a row.
using Value = monitor::Metric;

inline constexpr std::size_t kValueCount = monitor::kRecordedCount;

// Column name of each recorded value, in column order; also the CSV header names.
inline constexpr std::array<std::string_view, kValueCount> kValueNames = [] {
    std::array<std::string_view, kValueCount> names{};
    for (std::size_t i = 0; i < kValueCount; ++i) {
        names[i] = monitor::defOf(monitor::kRecorded[i]).key;
    }
    return names;
}();

constexpr std::size_t columnOf(Value v) {
    return monitor::recordedIndex(v);
}

// One recorded sample: its time stamp and whichever readings it has.
struct SampleRow {
    common::Timestamp TS;
    std::array<std::optional<double>, kValueCount> values{};

    std::optional<double>& operator[](Value v) { return values.at(columnOf(v)); }
    const std::optional<double>& operator[](Value v) const { return values.at(columnOf(v)); }
};

// The row a telemetry sample is recorded as, by the window and by telvix serve alike.
SampleRow sampleRowOf(const monitor::Stats& sample);

// Average, minimum and maximum of one value over the samples that had it.
struct Spread {
    double avg = 0;
    double min = 0;
    double max = 0;

    friend bool operator==(const Spread&, const Spread&) = default;
};

// The samples of one minute (UTC minute boundaries, so every zone agrees on them).
struct MinuteRow {
    common::Timestamp start;  // the minute's first instant, with the offset of its samples
    std::int64_t samples = 0;
    std::int64_t lastSampleId = 0;  // the newest raw sample folded in
    std::array<std::optional<Spread>, kValueCount> values{};

    const std::optional<Spread>& operator[](Value v) const { return values.at(columnOf(v)); }
};

}  // namespace telvix::history
