/*
 * Accepts connections, keeps their number within a limit and answers their requests. A new socket
 * is opened at once while there is room; otherwise it is parked in the listener, and admitWaiting
 * later closes an idle connection for it or leaves it waiting. m_open is ordered by activity: an
 * answered connection moves to the back, so the search for one to close starts at the longest
 * idle. Everything runs on one event loop, and connections report back through callbacks.
 */
#include "app/metrics_server.h"

#include <unistd.h>

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <string>

#include "app/http_connection.h"
#include "app/http_request.h"
#include "common/app_info.h"
#include "metrics/exposition.h"

namespace telvix::app {

// Accepts connections for the server. One connection the server has no place for yet waits
// here, set up but not served, and while it does the listener accepts no more: later ones wait
// in the kernel's backlog.
class Listener final : public QTcpServer {
public:
    Listener(std::function<void(qintptr)> accepted, QObject* parent)
        : QTcpServer(parent), m_accepted(std::move(accepted)) {
        // One parked socket is enough to make QTcpServer stop accepting; taking it with
        // nextPendingConnection lets it go on.
        setMaxPendingConnections(1);
    }

    // addPendingConnection is protected in QTcpServer, so the server needs this way in.
    void park(QTcpSocket* socket) { addPendingConnection(socket); }

protected:
    // Replaces the default, which would queue every socket as pending. Here a pending connection
    // therefore means a parked one.
    void incomingConnection(qintptr descriptor) override { m_accepted(descriptor); }

private:
    const std::function<void(qintptr)> m_accepted;
};

namespace {

std::string scrape(const metrics::Readings* readings, metrics::Format format) {
    std::string text;
    text.reserve(16 * 1024);
    // Before the first sample there are no readings, and an empty set is written instead.
    metrics::appendExposition(text, readings ? *readings : metrics::Readings{}, format);
    return text;
}

std::string indexPage() {
    return std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + AppTitle +
           "</title></head>\n<body><h1>" + AppTitle +
           "</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";
}

}  // namespace

MetricsServer::MetricsServer(Latest latest, ServerLimits limits, ServerAccess access,
                             QObject* parent)
    : QObject(parent),
      m_latest(std::move(latest)),
      m_limits(limits),
      m_tls(std::move(access.tls)),
      m_auth(std::move(access.users)) {}

MetricsServer::~MetricsServer() = default;

std::expected<quint16, common::Error> MetricsServer::start(const QHostAddress& address,
                                                           quint16 port) {
    auto* listener = new Listener([this](qintptr descriptor) { accepted(descriptor); }, this);
    if (!listener->listen(address, port)) {
        // The message has to be copied before the listener that holds it is deleted. m_listener is
        // set only once listening has succeeded.
        common::Error error{listener->errorString().toStdString()};
        delete listener;
        return std::unexpected(std::move(error));
    }
    m_listener = listener;
    return listener->serverPort();
}

void MetricsServer::accepted(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        // The listener owns the socket for now; HttpConnection becomes its parent when it is
        // opened.
        auto* tls = new QSslSocket(m_listener);
        tls->setSslConfiguration(*m_tls);
        socket = tls;
    } else {
        socket = new QTcpSocket(m_listener);
    }
    // On failure the socket has not taken the descriptor over, so deleting it is not enough and
    // the descriptor is closed by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    // Unread bytes wait in the socket while an answer is being sent or the connection waits.
    socket->setReadBufferSize(m_limits.maxRequestBytes);
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        // Only starts the handshake, which goes on in the event loop; it needs the configuration
        // and the descriptor set above.
        tls->startServerEncryption();
    }
    if (static_cast<int>(m_open.size()) < m_limits.maxConnections) {
        open(socket);
        return;
    }
    // Full: the newcomer waits for the event loop's next pass, which reads what the open
    // connections have sent, before anyone is closed for it.
    m_listener->park(socket);
    scheduleAdmission();
}

void MetricsServer::scheduleAdmission() {
    // The flag folds several requests for a pass into one. The timer makes the pass run from the
    // event loop, not inside the callback of a connection that the pass might close.
    if (!m_admissionScheduled && m_listener->hasPendingConnections()) {
        m_admissionScheduled = true;
        QTimer::singleShot(0, this, &MetricsServer::admitWaiting);
    }
}

void MetricsServer::admitWaiting() {
    // Cleared first, so that calls made during this pass can schedule another.
    m_admissionScheduled = false;
    while (m_listener->hasPendingConnections()) {
        // Aborting a connection calls forget before it returns, which takes it out of m_open and
        // makes the place free for the newcomer below.
        if (static_cast<int>(m_open.size()) >= m_limits.maxConnections) {
            // Only a connection that has no request being answered and none waiting unread gives
            // way; when there is none, the newcomer waits for a place.
            const auto idle = std::find_if(m_open.begin(), m_open.end(),
                                           [](const HttpConnection* c) { return c->canGiveWay(); });
            if (idle == m_open.end()) {
                // No retry is needed here: moveToBack and forget schedule a new pass when a
                // connection becomes idle or goes away.
                return;
            }
            (*idle)->abort();
        }
        QTcpSocket* socket = m_listener->nextPendingConnection();
        // The client may have left while its socket was parked.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            open(socket);
        } else {
            delete socket;
        }
    }
}

void MetricsServer::open(QTcpSocket* socket) {
    // New connections join at the back, as the most recently active.
    m_open.push_back(new HttpConnection(
        socket, {.deadline = m_limits.deadline, .maxRequestBytes = m_limits.maxRequestBytes},
        [this](const RequestHead& head) { return answer(head); },
        [this](HttpConnection* connection) { moveToBack(connection); },
        [this](HttpConnection* connection) { forget(connection); }, this));
}

Response MetricsServer::answer(const RequestHead& head) {
    // Comes before the method and path checks, so a client without a password cannot learn which
    // paths exist.
    if (m_auth.required() && !m_auth.accepts(fieldValue(head, "authorization"))) {
        Response refused = statusResponse(401);
        refused.fields.emplace_back("WWW-Authenticate",
                                    "Basic realm=\"telvix\", charset=\"UTF-8\"");
        return refused;
    }
    // HEAD gets the same response as GET, body included, so that Content-Length is right; the
    // connection leaves the body out when sending.
    if (head.method != "GET" && head.method != "HEAD") {
        Response refused = statusResponse(405);
        refused.fields.emplace_back("Allow", "GET, HEAD");
        return refused;
    }
    const std::string_view path = targetPath(head.target);
    if (path == "/metrics") {
        const auto format = metrics::negotiateFormat(fieldValue(head, "accept"));
        // The shared pointer keeps this sample alive until its text is written, even if a newer
        // one replaces it.
        const auto readings = m_latest();
        return {.contentType = std::string(metrics::contentType(format)),
                .body = scrape(readings.get(), format),
                .fields = {}};
    }
    if (path == "/") {
        return {.contentType = "text/html; charset=utf-8", .body = indexPage(), .fields = {}};
    }
    return statusResponse(404);
}

void MetricsServer::moveToBack(HttpConnection* connection) {
    const auto it = std::find(m_open.begin(), m_open.end(), connection);
    if (it != m_open.end()) {
        // With a, b, c in m_open, moving a gives b, c, a; the others keep their order.
        std::rotate(it, it + 1, m_open.end());
    }
    scheduleAdmission();
}

void MetricsServer::forget(HttpConnection* connection) {
    std::erase(m_open, connection);
    // The call comes from inside the connection's own closed, so deleting it right here would
    // destroy an object whose code is still running.
    connection->deleteLater();
    scheduleAdmission();
}

}  // namespace telvix::app
