/*
 * Turns a telemetry sample into a history row, slot i holding the metric kRecorded[i].
 */
#include "history/sample_row.h"

namespace telvix::history {

SampleRow sampleRowOf(const monitor::Stats& sample) {
    SampleRow row{.TS = sample.TS, .values = {}};
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const monitor::Metric metric = monitor::kRecorded[i];
        // Metrics marked Missing::Zero go through valueOr0; the others stay empty when unread.
        const bool zero = monitor::defOf(metric).missing == monitor::Missing::Zero;
        row.values[i] = zero ? sample.valueOr0(metric) : sample.values[metric];
    }
    return row;
}

}  // namespace telvix::history
