#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/sample_row.h"

namespace telvix::history {

// Folds samples, in the order they were stored, into one row per minute. A sample from any
// other minute than the one in progress (the next one, or an earlier one after the clock was
// set back) closes the minute in progress, so no sample is dropped or moved to another row.
class MinuteRollup {
public:
    // Returns the finished minute when this sample begins another one.
    std::optional<MinuteRow> add(std::int64_t sampleId, const SampleRow& sample);
    // The minute in progress, if any.
    std::optional<MinuteRow> current() const;

private:
    struct Sum {
        double total = 0;
        double min = 0;
        double max = 0;
        std::int64_t count = 0;
    };

    std::optional<std::int64_t> m_minuteNs;  // start of the minute in progress, UTC
    common::Timestamp m_start;
    std::int64_t m_samples = 0;
    std::int64_t m_lastId = 0;
    std::array<Sum, kValueCount> m_sums{};
};

using Spreads = std::array<std::optional<Spread>, kValueCount>;

// A minute's spreads as stored: one byte per value saying whether it is there, then its
// average, minimum and maximum as little-endian doubles. One column instead of 24: reading a
// month of minutes for a graph is bound by the per-column cost in SQLite.
std::string encodeSpreads(const Spreads& spreads);
// Empty when the bytes are not encoded spreads. Values the bytes end before are missing, and
// values after the last one known here are left out.
std::optional<Spreads> decodeSpreads(std::string_view bytes);

// Start of the UTC minute holding t, in nanoseconds since the epoch.
std::int64_t minuteStartNs(std::chrono::system_clock::time_point t);

}  // namespace telvix::history
