#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <stop_token>
#include <string>

typedef void CURL;

namespace telvix::fleet {

enum class FetchFault {
    Refused,      // nothing listens there
    Unreachable,  // the name does not resolve, or no route to the host
    Timeout,      // no whole answer before the deadline
    TooLarge,     // the answer passed the size allowed
    Tls,          // the TLS handshake or the certificate failed
    Stopped,      // the caller stopped it
    Failed,       // anything else: the detail says what
};

struct FetchError {
    FetchFault fault;
    std::string detail;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// GET over HTTP or HTTPS with a deadline, through one connection kept open between requests.
// No redirects are followed. Used by one thread at a time.
class HttpClient {
public:
    static constexpr std::size_t kMaxBodyBytes = 64u << 20;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Ends within timeout, or soon after stop is requested. A body larger than maxBytes is
    // not read on.
    std::expected<HttpAnswer, FetchError> get(const std::string& url,
                                              std::chrono::milliseconds timeout,
                                              std::stop_token stop,
                                              std::size_t maxBytes = kMaxBodyBytes);

private:
    CURL* m_curl;
};

}  // namespace telvix::fleet
