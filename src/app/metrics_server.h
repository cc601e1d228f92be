#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/basic_auth.h"
#include "app/http_response.h"
#include "common/error.h"
#include "metrics/readings.h"

class QTcpSocket;

namespace telvix::app {

class HttpConnection;
class Listener;
struct RequestHead;

struct ServerLimits {
    int maxConnections = 8;
    // A connection is closed when it has not completed a request this long after it opened or
    // after its last response: slow and idle clients cannot hold their place.
    std::chrono::milliseconds deadline{10'000};
    // Request line and headers together; a larger request closes the connection unanswered.
    qint64 maxRequestBytes = 16 * 1024;
};

// Who may scrape: over TLS when tls is set, and only with a user's password when there are
// users.
struct ServerAccess {
    std::optional<QSslConfiguration> tls;
    std::vector<BasicAuth::User> users;
};

// Serves GET and HEAD of /metrics (the latest readings, in the format the Accept header asks
// for) and of / (a page linking to it) over HTTP/1.x; other paths are 404, other methods 405.
// At most maxConnections at once: a new one closes the longest idle connection that has no
// request being answered or waiting to be read; while there is none, the new one waits. Lives on
// the thread of its event loop.
//
// With users, a request without a user's password is answered 401 and nothing else. With TLS,
// a connection that does not complete a TLS handshake is closed without an answer.
class MetricsServer final : public QObject {
public:
    // Called for every scrape on the server's thread; may return null before the first sample.
    using Latest = std::function<std::shared_ptr<const metrics::Readings>()>;

    explicit MetricsServer(Latest latest, ServerLimits limits = {}, ServerAccess access = {},
                           QObject* parent = nullptr);
    ~MetricsServer() override;

    // Listens on address:port (port 0 takes a free one); returns the port or why not.
    std::expected<quint16, common::Error> start(const QHostAddress& address, quint16 port);

private:
    void accepted(qintptr descriptor);
    void scheduleAdmission();
    void admitWaiting();
    void open(QTcpSocket* socket);
    Response answer(const RequestHead& head);
    void moveToBack(HttpConnection* connection);
    void forget(HttpConnection* connection);

    const Latest m_latest;
    const ServerLimits m_limits;
    const std::optional<QSslConfiguration> m_tls;
    BasicAuth m_auth;
    Listener* m_listener = nullptr;
    std::vector<HttpConnection*> m_open;  // least recently active first
    bool m_admissionScheduled = false;
};

}  // namespace telvix::app
