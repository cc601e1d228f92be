#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <optional>

// A client on a plain loopback socket, for tests of a server that runs on the same thread:
// every wait runs the thread's Qt event loop.
namespace telvix::app {

using namespace std::chrono_literals;

// The one application object of the test program, made on first use.
QCoreApplication& testApp();

// The default wait of a client: a server that has not answered by then is stuck, however
// loaded the machine.
inline constexpr std::chrono::milliseconds kStuck = 1min;

// Runs the event loop until done or timeout; whether done.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kStuck);

struct Reply {
    int status = 0;
    QByteArray head;  // status line and fields, lower-cased
    QByteArray body;
};

class RawHttpClient {
public:
    // Connects to 127.0.0.1:port; receiveBuffer, when set, shrinks the socket's receive buffer
    // so that an unread answer backs up into the server.
    explicit RawHttpClient(quint16 port, int receiveBuffer = 0);
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool connected() const { return m_connected; }
    void send(const QByteArray& bytes);

    // The next whole answer; withBody false for the answer to HEAD, which announces a length
    // but sends no body.
    std::optional<Reply> reply(std::chrono::milliseconds timeout = kStuck, bool withBody = true);

    // Whether the first byte of an answer arrived within timeout; reads nothing.
    bool answerStarted(std::chrono::milliseconds timeout = kStuck);

    // Whether the server closed or reset the connection within timeout.
    bool closedByServer(std::chrono::milliseconds timeout = kStuck);

    // Every byte received so far and not yet taken by reply.
    const QByteArray& received() const { return m_received; }

private:
    void receive();

    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    QByteArray m_received;
};

}  // namespace telvix::app
