/*
 * Condenses samples into one row of averages, minimums and maximums per minute, and packs a row's
 * spreads into bytes and back. MinuteRollup keeps running sums for a single open minute: add
 * updates them, and current works out a row from them without changing them. Since add hands back
 * a minute only when a sample from another one arrives, the last minute has to be fetched with
 * current.
 */
#include "history/minute_rollup.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace telvix::history {

using namespace std::chrono;

namespace {

// Shifting out the low byte first gives the same bytes on any machine: 1.0 becomes six zero bytes,
// then F0 and 3F.
void putDouble(std::string& out, double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>(bits & 0xff);
        bits >>= 8;
    }
}

// Needs at least 8 bytes, which decodeSpreads checks first. The cast to unsigned char stops a byte
// of 0x80 or more from being sign-extended over the bits already gathered.
double getDouble(std::string_view bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    }
    return std::bit_cast<double>(bits);
}

}  // namespace

std::string encodeSpreads(const Spreads& spreads) {
    std::string out;
    // At most 25 bytes per value: one for the flag and three doubles of 8.
    out.reserve(kValueCount * 25);
    for (const auto& spread : spreads) {
        out += spread ? '\1' : '\0';
        if (spread) {
            putDouble(out, spread->avg);
            putDouble(out, spread->min);
            putDouble(out, spread->max);
        }
    }
    return out;
}

std::optional<Spreads> decodeSpreads(std::string_view bytes) {
    Spreads out{};
    // Minutes stored before a value was added end early; those of a newer release carry values
    // after ours, which are read past.
    for (std::size_t value = 0; !bytes.empty(); ++value) {
        if (static_cast<unsigned char>(bytes.front()) > 1) {
            return std::nullopt;
        }
        const bool present = bytes.front() == 1;
        bytes.remove_prefix(1);
        if (!present) {
            continue;
        }
        if (bytes.size() < 24) {
            return std::nullopt;
        }
        // A value beyond the known ones is not stored, but its 24 bytes are still consumed below
        // so that the next flag is found.
        if (value < out.size()) {
            out[value] =
                Spread{getDouble(bytes), getDouble(bytes.substr(8)), getDouble(bytes.substr(16))};
        }
        bytes.remove_prefix(24);
    }
    return out;
}

// floor goes to the earlier minute for times before 1970 too, where a plain duration_cast would
// round towards zero.
std::int64_t minuteStartNs(system_clock::time_point t) {
    return duration_cast<nanoseconds>(floor<minutes>(t).time_since_epoch()).count();
}

std::optional<MinuteRow> MinuteRollup::add(std::int64_t sampleId, const SampleRow& sample) {
    const std::int64_t minute = minuteStartNs(sample.TS.time);
    std::optional<MinuteRow> finished;
    // Before the first sample m_minuteNs is empty and so differs from any minute; current then
    // returns nothing and no row is reported. It has to run before the fields below are reset.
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
        // The first value replaces the initial 0, which would otherwise remain the minimum of a
        // series of positive values.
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
        // Each value is divided by its own count, not by the number of samples: 10, missing and 20
        // average to 15, while the row still says 3 samples.
        if (sum.count > 0) {
            row.values[i] = Spread{sum.total / static_cast<double>(sum.count), sum.min, sum.max};
        }
    }
    return row;
}

}  // namespace telvix::history
