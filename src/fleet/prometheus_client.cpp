/*
 * Asks a Prometheus server over HTTP and hands back parsed items or a Problem. Each request builds
 * its URL from m_base, goes through fetch() for the body and then through a parser, whose result
 * answerOf() converts. Transport faults, HTTP statuses and faults in the answer itself thus all
 * reach the caller as one type.
 */
#include "fleet/prometheus_client.h"

#include "fleet/queries.h"

namespace telvix::fleet {
namespace {

// Each fault has its case and there is no default, so a compiler that checks switches over enums
// can point out a fault added later. Until it gets a case, it would come out as Failed.
ProblemKind kindOf(FetchFault fault) {
    switch (fault) {
        case FetchFault::Refused:
            return ProblemKind::Refused;
        case FetchFault::Unreachable:
            return ProblemKind::Unreachable;
        case FetchFault::Timeout:
            return ProblemKind::Timeout;
        case FetchFault::TooLarge:
            return ProblemKind::TooLarge;
        case FetchFault::Tls:
            return ProblemKind::Tls;
        case FetchFault::Stopped:
            return ProblemKind::Stopped;
        case FetchFault::Failed:
            break;
    }
    return ProblemKind::Failed;
}

// Refused means something else here than in kindOf(): the server was reached and turned the query
// down, so it becomes QueryRefused, not a refused connection.
Problem problemOf(const AnswerError& error) {
    switch (error.fault) {
        case AnswerFault::Refused:
            return {ProblemKind::QueryRefused, error.detail};
        case AnswerFault::TooLarge:
            return {ProblemKind::TooLarge, error.detail};
        case AnswerFault::NotJson:
        case AnswerFault::NotPrometheus:
            break;
    }
    // Bytes that are no JSON and JSON of another shape are the same problem to the caller:
    // whatever answered does not speak Prometheus' API.
    return {ProblemKind::NotPrometheus, error.detail};
}

template <typename T>
std::expected<std::vector<T>, Problem> answerOf(Parsed<T> parsed) {
    if (!parsed) {
        return std::unexpected(problemOf(parsed.error()));
    }
    // parsed is this function's own, so its items are moved out rather than copied.
    return std::move(*parsed);
}

}  // namespace

std::expected<std::string, Problem> PrometheusClient::fetch(const std::string& url,
                                                            std::chrono::milliseconds timeout,
                                                            std::stop_token stop) {
    auto answer = m_http.get(url, timeout, std::move(stop));
    if (!answer) {
        return std::unexpected(Problem{kindOf(answer.error().fault), answer.error().detail});
    }
    // Prometheus explains its own errors (400, 422, 503) in the body; another server's error
    // is told by its status.
    if (answer->status != 200) {
        // Parsed only to find an error message. A 422 with Prometheus' error body gives
        // QueryRefused with its text, while a 502 with an HTML page does not parse and gives
        // HttpStatus with "502".
        const auto parsed = parseQueryAnswer(answer->body);
        if (!parsed && parsed.error().fault == AnswerFault::Refused) {
            return std::unexpected(problemOf(parsed.error()));
        }
        // Any status but 200 ends here or above, other successes such as 204 included.
        return std::unexpected(Problem{ProblemKind::HttpStatus, std::to_string(answer->status)});
    }
    return std::move(answer->body);
}

std::expected<std::vector<Series>, Problem> PrometheusClient::query(
    const std::string& promql, double time, std::chrono::milliseconds timeout,
    std::stop_token stop) {
    const auto body = fetch(instantQueryUrl(m_base, promql, time), timeout, std::move(stop));
    if (!body) {
        return std::unexpected(body.error());
    }
    // An error reported in the body under status 200 is still caught here, by the parser, and
    // becomes QueryRefused. The parser reads a view of body, which lives until this function
    // returns.
    return answerOf(parseQueryAnswer(*body));
}

std::expected<std::vector<Series>, Problem> PrometheusClient::queryRange(
    const std::string& promql, double start, double end, std::chrono::seconds step,
    std::chrono::milliseconds timeout, std::stop_token stop) {
    const auto body =
        fetch(rangeQueryUrl(m_base, promql, start, end, step), timeout, std::move(stop));
    if (!body) {
        return std::unexpected(body.error());
    }
    // The same parser serves both kinds of query; a range gives many points per series instead of
    // one.
    return answerOf(parseQueryAnswer(*body));
}

std::expected<std::vector<TargetInterval>, Problem> PrometheusClient::activeTargets(
    std::chrono::milliseconds timeout, std::stop_token stop) {
    const auto body = fetch(activeTargetsUrl(m_base), timeout, std::move(stop));
    if (!body) {
        return std::unexpected(body.error());
    }
    // Only a 200 answer reaches this parser; for other statuses fetch() has already looked for an
    // error message with parseQueryAnswer().
    return answerOf(parseTargetsAnswer(*body));
}

}  // namespace telvix::fleet
