#pragma once

#include <array>
#include <cstdint>
#include <optional>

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

// Start of the UTC minute holding t, in nanoseconds since the epoch.
std::int64_t minuteStartNs(std::chrono::system_clock::time_point t);

}  // namespace telvix::history
