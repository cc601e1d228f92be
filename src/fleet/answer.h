#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvix::fleet {

// A host as Prometheus names it: the job that scrapes it and its address there.
struct HostKey {
    std::string job;
    std::string instance;

    friend auto operator<=>(const HostKey&, const HostKey&) = default;
};

// One sample of an answer: when (seconds since the epoch, as Prometheus stamps it) and the
// value, which may be NaN (such as 0 / 0 in a query).
struct Point {
    double t = 0;
    double value = 0;
};

// One series of an answer: a vector answer has one point, a matrix answer the points of its
// range in time order, a scalar one point and no host. Only the labels job and instance are kept.
struct Series {
    HostKey host;
    std::vector<Point> points;
};

enum class AnswerFault {
    NotJson,        // the bytes are not a JSON text
    NotPrometheus,  // JSON, but not shaped like an answer of Prometheus' HTTP API
    Refused,        // Prometheus answered with an error: the detail is its own message
    TooLarge,       // more series or points than the limits allow
};

struct AnswerError {
    AnswerFault fault;
    std::string detail;  // for Refused: "<errorType>: <error>"; else where it went wrong
};

// What one answer may hold, so an answer the size of the whole server cannot take the memory.
struct AnswerLimits {
    std::size_t series = 20'000;
    std::size_t points = 2'000'000;
};

// The items an answer held, or why it could not be read. Used as std::expected would be; that
// header is left out so the parsers build with the fuzzing compiler too (clang 14).
template <typename T>
class Parsed {
public:
    Parsed(std::vector<T> items) : m_items(std::move(items)) {}
    Parsed(AnswerError error) : m_error(std::move(error)) {}

    explicit operator bool() const { return !m_error; }
    std::vector<T>& operator*() { return m_items; }
    const std::vector<T>& operator*() const { return m_items; }
    std::vector<T>* operator->() { return &m_items; }
    const std::vector<T>* operator->() const { return &m_items; }
    const AnswerError& error() const { return *m_error; }

private:
    std::vector<T> m_items;
    std::optional<AnswerError> m_error;
};

// The answer of /api/v1/query or /api/v1/query_range.
Parsed<Series> parseQueryAnswer(std::string_view body, const AnswerLimits& limits = {});

// A scrape target and how often Prometheus scrapes it.
struct TargetInterval {
    HostKey host;
    std::chrono::milliseconds interval;
};

// The active targets of /api/v1/targets with their scrape interval; a target without one, or
// with one that is not a duration, is left out.
Parsed<TargetInterval> parseTargetsAnswer(std::string_view body, const AnswerLimits& limits = {});

// A duration as Prometheus writes it: "15s", "1m30s", "500ms", "2h"; none for anything else.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

}  // namespace telvix::fleet
