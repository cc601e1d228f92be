#include "history/minute_rollup.h"

#include <algorithm>

namespace telvix::history {

using namespace std::chrono;

std::int64_t minuteStartNs(system_clock::time_point t) {
    return duration_cast<nanoseconds>(floor<minutes>(t).time_since_epoch()).count();
}

std::optional<MinuteRow> MinuteRollup::add(std::int64_t sampleId, const SampleRow& sample) {
    const std::int64_t minute = minuteStartNs(sample.TS.time);
    std::optional<MinuteRow> finished;
    if (m_minuteNs != minute) {
        finished = current();
        m_minuteNs = minute;
        m_start = {
            system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(minute))),
            sample.TS.offset};
        m_samples = 0;
        m_sums = {};
    }
    ++m_samples;
    m_lastId = sampleId;
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const std::optional<double>& v = sample.values[i];
        if (!v) {
            continue;
        }
        Sum& sum = m_sums[i];
        sum.min = sum.count == 0 ? *v : std::min(sum.min, *v);
        sum.max = sum.count == 0 ? *v : std::max(sum.max, *v);
        sum.total += *v;
        ++sum.count;
    }
    return finished;
}

std::optional<MinuteRow> MinuteRollup::current() const {
    if (!m_minuteNs) {
        return std::nullopt;
    }
    MinuteRow row{.start = m_start, .samples = m_samples, .lastSampleId = m_lastId, .values = {}};
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const Sum& sum = m_sums[i];
        if (sum.count > 0) {
            row.values[i] = Spread{sum.total / static_cast<double>(sum.count), sum.min, sum.max};
        }
    }
    return row;
}

}  // namespace telvix::history
