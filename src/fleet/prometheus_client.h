#pragma once

#include <chrono>
#include <expected>
#include <stop_token>
#include <string>
#include <vector>

#include "fleet/answer.h"
#include "fleet/http_get.h"

namespace telvix::fleet {

// Why a question to the server went unanswered, in kinds the window puts in plain words.
enum class ProblemKind {
    Refused,        // nothing listens at the address
    Unreachable,    // the host name does not resolve, or the host cannot be reached
    Timeout,        // no answer before the deadline
    TooLarge,       // an answer larger than the window takes
    Tls,            // the secure connection failed
    HttpStatus,     // an HTTP error that is not Prometheus' own: detail is the status code
    NotPrometheus,  // an answer that is not one of Prometheus' (malformed, or another server)
    QueryRefused,   // Prometheus refused the query: detail is its message
    Stopped,        // asked to stop; nobody waits for the answer
    Failed,         // anything else: detail says what
};

struct Problem {
    ProblemKind kind;
    std::string detail;
};

// Questions to one Prometheus server's HTTP API, each within a timeout. Used by one thread.
class PrometheusClient {
public:
    explicit PrometheusClient(std::string base) : m_base(std::move(base)) {}
    const std::string& base() const { return m_base; }

    // The value of promql at time (seconds since the epoch), one point per series.
    std::expected<std::vector<Series>, Problem> query(const std::string& promql, double time,
                                                      std::chrono::milliseconds timeout,
                                                      std::stop_token stop);
    // Its values from start to end every step.
    std::expected<std::vector<Series>, Problem> queryRange(const std::string& promql, double start,
                                                           double end, std::chrono::seconds step,
                                                           std::chrono::milliseconds timeout,
                                                           std::stop_token stop);
    std::expected<std::vector<TargetInterval>, Problem> activeTargets(
        std::chrono::milliseconds timeout, std::stop_token stop);

private:
    std::expected<std::string, Problem> fetch(const std::string& url,
                                              std::chrono::milliseconds timeout,
                                              std::stop_token stop);

    std::string m_base;
    HttpClient m_http;
};

}  // namespace telvix::fleet
