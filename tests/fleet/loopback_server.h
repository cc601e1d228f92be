#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace telvix::fleet {

// A one-thread HTTP server on 127.0.0.1 for the client's tests: each connection gets the answer
// that respond makes of the request's target ("/api/v1/query?..."), or none while silent is set:
// the connection is then held open, unanswered, until the server ends.
class LoopbackServer {
public:
    using Respond = std::function<std::string(const std::string& target)>;

    explicit LoopbackServer(Respond respond);
    ~LoopbackServer();

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void setSilent(bool silent) { m_silent = silent; }
    int requests() const { return m_requests; }

    // A whole HTTP/1.1 answer with the given status and body.
    static std::string answer(int status, const std::string& body,
                              const std::string& type = "application/json");

private:
    void serve(std::stop_token stop);

    Respond m_respond;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_requests{0};
    std::jthread m_thread;
};

// A loopback port where nothing listens.
int closedPort();

}  // namespace telvix::fleet
