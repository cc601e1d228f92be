/*
 * Serves canned HTTP answers over a real loopback socket from one background thread. The
 * constructor opens the listener and starts serve, which takes one connection at a time, reads the
 * request's header, and then either sends what the callback returns or keeps the connection open
 * in silence. Blocking calls are preceded by a short poll, so that the destructor's stop request
 * is soon noticed.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace telvix::fleet {
namespace {

// The port stays zero in the address, so the system picks a free one, and getsockname reads back
// which. The caller owns the returned descriptor.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits up to 50 ms for fd to be readable, so the server notices its stop.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A peer that has closed also counts as readable; the read that follows then returns 0.
    return ::poll(&p, 1, 50) > 0;
}

}  // namespace

LoopbackServer::LoopbackServer(Respond respond) : m_respond(std::move(respond)) {
    m_listener = listenOnLoopback(m_port);
    // Started last, because serve uses the listener from its first step.
    m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
}

LoopbackServer::~LoopbackServer() {
    m_thread.request_stop();
    // Joined before the listener is closed, since serve may still be polling it.
    m_thread.join();
    ::close(m_listener);
}

std::string LoopbackServer::answer(int status, const std::string& body, const std::string& type) {
    // The connection is announced as closing because serve handles one request on each.
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + type +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void LoopbackServer::serve(std::stop_token stop) {
    std::vector<int> held;
    while (!stop.stop_requested()) {
        if (!readable(m_listener)) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::string request;
        char buffer[4096];
        // A header may arrive in several pieces, so reading goes on until the blank line that ends
        // it.
        while (request.find("\r\n\r\n") == std::string::npos && !stop.stop_requested()) {
            if (!readable(client)) {
                continue;
            }
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // Counted before any reply, so a test can watch requests() to learn that a query has
        // arrived, even on a silent server.
        ++m_requests;
        if (m_silent) {
            held.push_back(client);
            continue;
        }
        const auto start = request.find(' ');
        // The target lies between the first two spaces: in "GET /x HTTP/1.1" they are at 3 and 6,
        // which leaves the 2 characters of "/x".
        const auto end = request.find(' ', start + 1);
        const std::string target =
            start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
        const std::string reply = m_respond(target);
        for (std::size_t sent = 0; sent < reply.size();) {
            // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // program.
            const ssize_t n =
                ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        ::close(client);
    }
    for (const int fd : held) {
        ::close(fd);
    }
}

int closedPort() {
    // The port was free a moment ago, and once its listener is closed a connection to it is
    // refused.
    int port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

}  // namespace telvix::fleet
