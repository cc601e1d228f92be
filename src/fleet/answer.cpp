/*
 * Turns the JSON bodies of Prometheus API answers into series of points or scrape intervals per
 * host, or into an error naming the kind of fault. Each answer parser makes a reader and passes it
 * to readEnvelope, which walks the outer object and hands the cursor to the reader at "data". They
 * share one forward-moving cursor, so each step must consume exactly its own value. A false return
 * stops the walk; the cursor's failed state and the tooLarge flag then tell bad JSON, a wrong
 * shape and an exceeded limit apart.
 */
#include "fleet/answer.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "fleet/json_cursor.h"

namespace telvix::fleet {
namespace {

AnswerError faulty(AnswerFault fault, std::string detail) {
    return AnswerError{fault, std::move(detail)};
}

// A sample value: Prometheus writes it as a string, "NaN", "+Inf" and "-Inf" included.
std::optional<double> sampleValue(std::string_view text) {
    if (text == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "+Inf" || text == "-Inf") {
        return text[0] == '+' ? std::numeric_limits<double>::infinity()
                              : -std::numeric_limits<double>::infinity();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "1.5x" is turned down. from_chars also accepts spellings
    // such as "inf" and "nan"; the finite check leaves the three spellings above as the only way
    // to a non-finite value.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Reads the parts of one answer's "data" it wants and says whether they had the right shape.
// A shape error is told apart from a JSON error by the cursor's state.
using DataReader = std::function<bool(JsonCursor&)>;

// The envelope every answer of the API shares: {"status": "success", "data": ...} or
// {"status": "error", "errorType": ..., "error": ...}; other members (warnings) are skipped.
std::optional<AnswerError> readEnvelope(std::string_view body, const DataReader& readData,
                                        const bool& tooLarge) {
    // tooLarge is a reference because readData sets the flag while this function runs; a copy
    // would stay false.
    JsonCursor json(body);
    std::string status;
    std::string errorType;
    std::string error;
    bool haveData = false;
    bool shaped = json.peek() == JsonCursor::Kind::Object && json.beginObject();
    while (shaped) {
        // No key means the end of the object or broken JSON; failed() below tells which.
        const auto key = json.nextKey();
        if (!key) {
            break;
        }
        if (*key == "data") {
            haveData = true;
            // The status may follow the data, so the data is read before it is known whether the
            // answer reports an error.
            shaped = readData(json);
        } else if (*key == "status" || *key == "errorType" || *key == "error") {
            std::string& into = *key == "status" ? status : *key == "error" ? error : errorType;
            const auto text =
                json.peek() == JsonCursor::Kind::String ? json.string() : std::nullopt;
            shaped = text.has_value();
            if (text) {
                into = *text;
            }
        } else {
            shaped = json.skip();
        }
    }
    // Tested first, because a reader that hits a limit stops midway, which would otherwise look
    // like a wrong shape.
    if (tooLarge) {
        return faulty(AnswerFault::TooLarge, "more series or points than one answer may hold");
    }
    // A shape that does not fit may hide bytes that are not JSON at all.
    const auto wholeText = [body] {
        JsonCursor check(body);
        return check.skip() && check.atEnd();
    };
    // The body is not JSON if the cursor failed, if text is left after a well-shaped object, or if
    // the shape was wrong and a fresh cursor cannot skip the body whole. The body [1] is valid
    // JSON, so it passes here and ends as NotPrometheus with "no status".
    if (json.failed() || (shaped && !json.atEnd()) || (!shaped && !wholeText())) {
        return faulty(AnswerFault::NotJson,
                      "not JSON at byte " + std::to_string(json.offset() + 1));
    }
    if (status == "error") {
        return faulty(AnswerFault::Refused, errorType.empty() ? error : errorType + ": " + error);
    }
    if (!shaped || status != "success" || !haveData) {
        return faulty(AnswerFault::NotPrometheus,
                      status.empty() ? "no status" : "status " + status);
    }
    return std::nullopt;
}

// A series' or target's labels, all strings, of which the host is its job and instance.
bool hostLabels(JsonCursor& json, HostKey& host) {
    if (json.peek() != JsonCursor::Kind::Object || !json.beginObject()) {
        return false;
    }
    while (const auto key = json.nextKey()) {
        if (json.peek() != JsonCursor::Kind::String) {
            return false;
        }
        auto value = json.string();
        if (!value) {
            return false;
        }
        // Other labels are read past; a missing job or instance leaves that field of host
        // untouched.
        if (*key == "job") {
            host.job = std::move(*value);
        } else if (*key == "instance") {
            host.instance = std::move(*value);
        }
    }
    return !json.failed();
}

// Reads an object, handing the value of its member `name` to readValue and skipping the others.
bool readMember(JsonCursor& json, std::string_view name,
                const std::function<bool(JsonCursor&)>& readValue) {
    if (json.peek() != JsonCursor::Kind::Object || !json.beginObject()) {
        return false;
    }
    while (const auto key = json.nextKey()) {
        // An object without the named member still succeeds, and the caller's list then stays
        // empty.
        if (!(*key == name ? readValue(json) : json.skip())) {
            return false;
        }
    }
    return !json.failed();
}

// Collects the series of a query answer, descending from "result" through the series to their
// points. It keeps references to the limits and the flag, so both must outlive it. take() moves
// the list out and belongs after a successful read.
class QueryReader {
public:
    QueryReader(const AnswerLimits& limits, bool& tooLarge)
        : m_limits(limits), m_tooLarge(tooLarge) {}

    std::vector<Series> take() { return std::move(m_series); }

    bool data(JsonCursor& json) {
        return readMember(json, "result", [this](JsonCursor& value) { return result(value); });
    }

private:
    // A list of series (vector, matrix), or one [time, "value"] (scalar).
    bool result(JsonCursor& json) {
        if (json.peek() != JsonCursor::Kind::Array || !json.beginArray()) {
            return false;
        }
        // An empty list is a valid answer with no series; only broken JSON fails here.
        if (!json.nextElement()) {
            return !json.failed();
        }
        // A number as the first element marks the scalar form, such as [5, "1"]. The bracket is
        // already consumed, so pointRest takes over, and the series keeps its default host.
        if (json.peek() == JsonCursor::Kind::Number) {
            Series scalar;
            if (!pointRest(json, scalar)) {
                return false;
            }
            m_series.push_back(std::move(scalar));
            return true;
        }
        // The cursor already stands on the first element, so the loop advances after reading, not
        // before.
        do {
            if (!series(json)) {
                return false;
            }
        } while (json.nextElement());
        return !json.failed();
    }

    bool series(JsonCursor& json) {
        // Checked before reading: with a limit of 2, the third series sets the flag.
        if (m_series.size() == m_limits.series) {
            m_tooLarge = true;
            return false;
        }
        Series one;
        if (json.peek() != JsonCursor::Kind::Object || !json.beginObject()) {
            return false;
        }
        while (const auto key = json.nextKey()) {
            bool ok = true;
            if (*key == "metric") {
                ok = hostLabels(json, one.host);
            } else if (*key == "value") {
                // A single "value" and a list of "values" fill the same points, so the caller gets
                // one form for both.
                ok = point(json, one);
            } else if (*key == "values") {
                ok = json.peek() == JsonCursor::Kind::Array && json.beginArray();
                while (ok && json.nextElement()) {
                    ok = point(json, one);
                }
                ok = ok && !json.failed();
            } else {
                ok = json.skip();
            }
            if (!ok) {
                return false;
            }
        }
        if (json.failed()) {
            return false;
        }
        m_series.push_back(std::move(one));
        return true;
    }

    // [time, "value"]
    bool point(JsonCursor& json, Series& into) {
        return json.peek() == JsonCursor::Kind::Array && json.beginArray() && json.nextElement() &&
               pointRest(json, into);
    }

    // The rest of a point whose opening bracket is read.
    bool pointRest(JsonCursor& json, Series& into) {
        if (m_points == m_limits.points) {
            m_tooLarge = true;
            return false;
        }
        const auto t = json.peek() == JsonCursor::Kind::Number ? json.number() : std::nullopt;
        if (!t || !json.nextElement() || json.peek() != JsonCursor::Kind::String) {
            return false;
        }
        const auto text = json.string();
        const auto value = text ? sampleValue(*text) : std::nullopt;
        // This step must find the closing bracket; a third element makes the point invalid. Broken
        // JSON also yields no element, so failed() is asked before success is returned.
        if (!value || json.nextElement()) {
            return false;
        }
        ++m_points;
        into.points.push_back({*t, *value});
        return !json.failed();
    }

    const AnswerLimits& m_limits;
    bool& m_tooLarge;
    std::vector<Series> m_series;
    // Counts over all series, so the limit holds for the whole answer and not per series.
    std::size_t m_points = 0;
};

// Collects the scrape intervals of the active targets, following the same cursor, flag and
// lifetime rules as QueryReader. limits.series caps the targets kept; those left out for want of
// an interval do not count towards it.
class TargetsReader {
public:
    TargetsReader(const AnswerLimits& limits, bool& tooLarge)
        : m_limits(limits), m_tooLarge(tooLarge) {}

    std::vector<TargetInterval> take() { return std::move(m_targets); }

    bool data(JsonCursor& json) {
        return readMember(json, "activeTargets",
                          [this](JsonCursor& value) { return activeTargets(value); });
    }

private:
    bool activeTargets(JsonCursor& json) {
        if (json.peek() != JsonCursor::Kind::Array || !json.beginArray()) {
            return false;
        }
        while (json.nextElement()) {
            if (!target(json)) {
                return false;
            }
        }
        return !json.failed();
    }

    bool target(JsonCursor& json) {
        if (m_targets.size() == m_limits.series) {
            m_tooLarge = true;
            return false;
        }
        if (json.peek() != JsonCursor::Kind::Object || !json.beginObject()) {
            return false;
        }
        HostKey host;
        std::optional<std::chrono::milliseconds> interval;
        while (const auto key = json.nextKey()) {
            bool ok = true;
            if (*key == "labels") {
                ok = hostLabels(json, host);
            } else if (*key == "scrapeInterval" && json.peek() == JsonCursor::Kind::String) {
                const auto text = json.string();
                ok = text.has_value();
                // Text that is no duration leaves the interval empty without failing the answer. A
                // scrapeInterval that is not a string is skipped below, with the same effect.
                interval = text ? parseDuration(*text) : std::nullopt;
            } else {
                ok = json.skip();
            }
            if (!ok) {
                return false;
            }
        }
        if (json.failed()) {
            return false;
        }
        // Labels and interval may come in either order, so the entry is built once the whole
        // object is read.
        if (interval) {
            m_targets.push_back({std::move(host), *interval});
        }
        return true;
    }

    const AnswerLimits& m_limits;
    bool& m_tooLarge;
    std::vector<TargetInterval> m_targets;
};

}  // namespace

Parsed<Series> parseQueryAnswer(std::string_view body, const AnswerLimits& limits) {
    bool tooLarge = false;
    QueryReader reader(limits, tooLarge);
    // The lambda holds the reader by reference, which works because readEnvelope calls it before
    // returning.
    if (auto error = readEnvelope(
            body, [&reader](JsonCursor& json) { return reader.data(json); }, tooLarge)) {
        return std::move(*error);
    }
    return reader.take();
}

Parsed<TargetInterval> parseTargetsAnswer(std::string_view body, const AnswerLimits& limits) {
    bool tooLarge = false;
    TargetsReader reader(limits, tooLarge);
    if (auto error = readEnvelope(
            body, [&reader](JsonCursor& json) { return reader.data(json); }, tooLarge)) {
        return std::move(*error);
    }
    return reader.take();
}

// Adds up pairs of number and unit in any order: "1h30m" gives 3600000 + 1800000 = 5400000 ms.
// Each number needs a unit, so a bare "0" is refused.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text) {
    struct Unit {
        std::string_view name;
        std::int64_t ms;
    };
    // Longest names first, so "ms" is not read as minutes.
    constexpr Unit kUnits[] = {
        {"ms", 1},         {"s", 1000},        {"m", 60'000},        {"h", 3'600'000},
        {"d", 86'400'000}, {"w", 604'800'000}, {"y", 31'536'000'000}};
    std::int64_t total = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    while (!text.empty()) {
        std::int64_t count = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        // from_chars accepts a minus sign, so negative counts are turned away here.
        if (error != std::errc() || end == text.data() || count < 0) {
            return std::nullopt;
        }
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        const Unit* unit = nullptr;
        for (const Unit& u : kUnits) {
            if (text.starts_with(u.name)) {
                unit = &u;
                break;
            }
        }
        // Each product is held to half the maximum, and so is the running total, so the addition
        // below cannot overflow.
        if (!unit || count > std::numeric_limits<std::int64_t>::max() / unit->ms / 2) {
            return std::nullopt;
        }
        text.remove_prefix(unit->name.size());
        total += count * unit->ms;
        if (total > std::numeric_limits<std::int64_t>::max() / 2) {
            return std::nullopt;
        }
    }
    return std::chrono::milliseconds(total);
}

}  // namespace telvix::fleet
