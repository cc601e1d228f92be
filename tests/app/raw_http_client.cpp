/*
 * Lets a test exchange raw HTTP with a server on its own thread, so sends and reads must not
 * block: they carry MSG_DONTWAIT, and between tries the Qt event loop gets a turn in which the
 * server can work. Received bytes gather in m_received, from which reply cuts one whole answer and
 * leaves the rest for the next call. Once m_ended is set nothing more is read, but answers already
 * gathered can still be taken.
 */
#include "raw_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>

namespace telvix::app {

// QCoreApplication refers to argc and argv for as long as it lives, so both are static. The object
// is never deleted, which keeps its destructor out of the teardown at exit.
QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "telvix_cli_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so even a timeout of zero gets one try.
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

RawHttpClient::RawHttpClient(quint16 port, int receiveBuffer) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return;
    }
    if (receiveBuffer > 0) {
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake from the listen backlog, before the server accepts.
    m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

RawHttpClient::~RawHttpClient() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void RawHttpClient::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (m_connected && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection an error, which ends the loop, instead
        // of a SIGPIPE that would kill the tests.
        const auto n =
            ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            return;
        }
    }
}

void RawHttpClient::receive() {
    char buffer[64 * 1024];
    while (!m_ended) {
        const auto n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            m_received.append(buffer, n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        } else {
            m_ended = true;  // closed or reset
        }
    }
}

std::optional<Reply> RawHttpClient::reply(std::chrono::milliseconds timeout, bool withBody) {
    Reply reply;
    const bool complete = waitUntil(
        [&] {
            receive();
            const auto end = m_received.indexOf("\r\n\r\n");
            if (end < 0) {
                return false;
            }
            reply.head = m_received.left(end).toLower();
            const auto at = reply.head.indexOf("\r\ncontent-length:");
            // 17 is the length of the text searched for: CR, LF and 15 characters up to the colon.
            const auto from = at + 17;
            const qsizetype length =
                at < 0 || !withBody ? 0
                                    : reply.head.mid(from, reply.head.indexOf('\r', from) - from)
                                          .trimmed()
                                          .toLongLong();
            // With the head ending at 60 and a length of 5, the answer is whole at 69 bytes. Until
            // then m_received stays untouched, and the next try parses it afresh.
            if (m_received.size() < end + 4 + length) {
                return false;
            }
            // In "HTTP/1.1 200 OK" the code starts after 9 characters.
            reply.status = m_received.mid(9, 3).toInt();
            reply.body = m_received.mid(end + 4, length);
            m_received.remove(0, end + 4 + length);
            return true;
        },
        timeout);
    return complete ? std::optional(reply) : std::nullopt;
}

bool RawHttpClient::answerStarted(std::chrono::milliseconds timeout) {
    return waitUntil(
        [this] {
            char byte = 0;
            return !m_received.isEmpty() || ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        },
        timeout);
}

bool RawHttpClient::closedByServer(std::chrono::milliseconds timeout) {
    return waitUntil(
        [this] {
            receive();
            return m_ended;
        },
        timeout);
}

}  // namespace telvix::app
