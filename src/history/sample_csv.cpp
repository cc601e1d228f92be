/*
 * Exports the samples or per-minute rows of a time range as CSV, stepping through the query one
 * row at a time. header and query both walk kValueNames, so the names, the selected columns and
 * the index given to decimalsOf stay in step; a change to one needs the others changed too. Text
 * gathers in one buffer that goes to the sink in pieces, so memory does not grow with the range.
 * An error can therefore come after earlier pieces have already reached the sink.
 */
#include "history/sample_csv.h"

#include "common/number_format.h"
#include "history/minute_rollup.h"
#include "history/time_columns.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

constexpr std::size_t kChunk = 64 * 1024;

constexpr int decimalsOf(std::size_t value) {
    return monitor::defOf(monitor::kRecorded[value]).decimals;
}

void appendMillisecondForm(std::string& out, const common::Timestamp& ts) {
    // The seconds form, with the milliseconds put in before the zone.
    const std::string seconds = ts.csvForm();
    constexpr std::size_t kZoneAt = 19;  // after YYYY-MM-DDThh:mm:ss
    // floor goes to the earlier second even before 1970, so the remainder is never negative. The
    // cast below cuts rather than rounds: 5.0079 s is written as 05.007.
    const auto sinceSecond = ts.time - floor<std::chrono::seconds>(ts.time);
    out.append(seconds, 0, kZoneAt);
    out += '.';
    common::appendPadded(out, duration_cast<milliseconds>(sinceSecond).count(), 3);
    out.append(seconds, kZoneAt);
}

std::string header(Resolution resolution) {
    std::string line = "time";
    for (std::string_view name : kValueNames) {
        if (resolution == Resolution::PerSample) {
            line += ',';
            line += name;
            continue;
        }
        for (std::string_view stat : {"_avg", "_min", "_max"}) {
            line += ',';
            line += name;
            line += stat;
        }
    }
    return line + '\n';
}

std::string query(Resolution resolution) {
    if (resolution == Resolution::PerMinute) {
        return "SELECT start_ns, utc_offset, spreads FROM minutes "
               "WHERE start_ns >= ? AND start_ns < ? ORDER BY id";
    }
    std::string sql = "SELECT ts_ns, utc_offset";
    for (std::string_view name : kValueNames) {
        sql += ", ";
        sql += name;
    }
    // Ordered by id, not by time, so where the clock was set back the exported times may step back
    // too.
    return sql + " FROM samples WHERE ts_ns >= ? AND ts_ns < ? ORDER BY id";
}

void appendNumber(std::string& out, std::optional<double> v, std::size_t value) {
    // The comma comes first because the time column precedes every value; a missing value then
    // leaves an empty field and the later columns keep their places.
    out += ',';
    if (v) {
        common::appendFixed(out, *v, decimalsOf(value));
    }
}

}  // namespace

std::optional<common::Error> writeSamplesCSV(Reader& reader, snapshot::ByteSink& out,
                                             system_clock::time_point from,
                                             system_clock::time_point to, Resolution resolution) {
    auto s = reader.database().prepare(query(resolution));
    if (!s) {
        return common::Error{"The history could not be read: " + s.error().message};
    }
    s->bind(1, toNs(from));
    s->bind(2, toNs(to));
    std::string buffer = header(resolution);
    // The buffer is flushed only after a whole row, so it can run past kChunk; the extra room is
    // for that last row.
    buffer.reserve(kChunk + 512);
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return common::Error{"The history could not be read: " + row.error().message};
        }
        if (!*row) {
            break;
        }
        const common::Timestamp ts = timestampAt(*s, 0);
        if (resolution == Resolution::PerSample) {
            appendMillisecondForm(buffer, ts);
            // Columns 0 and 1 hold the time and its zone offset, so value v is read from column 2
            // + v.
            for (std::size_t v = 0; v < kValueCount; ++v) {
                appendNumber(buffer, s->optionalReal(2 + static_cast<int>(v)), v);
            }
        } else {
            buffer += ts.csvForm();
            const auto spreads = decodeSpreads(s->blob(2));
            if (!spreads) {
                return common::Error{"The history could not be read: a stored minute is damaged"};
            }
            for (std::size_t v = 0; v < kValueCount; ++v) {
                const auto& spread = (*spreads)[v];
                appendNumber(buffer, spread ? std::optional(spread->avg) : std::nullopt, v);
                appendNumber(buffer, spread ? std::optional(spread->min) : std::nullopt, v);
                appendNumber(buffer, spread ? std::optional(spread->max) : std::nullopt, v);
            }
        }
        buffer += '\n';
        if (buffer.size() >= kChunk) {
            if (!out.write(buffer)) {
                return common::Error{"The export file could not be written."};
            }
            buffer.clear();
        }
    }
    // The header is in the buffer from the start, so a range without rows still produces the
    // header line.
    if (!buffer.empty() && !out.write(buffer)) {
        return common::Error{"The export file could not be written."};
    }
    return std::nullopt;
}

}  // namespace telvix::history
