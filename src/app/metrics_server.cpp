#include "app/metrics_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "common/app_info.h"
#include "metrics/exposition.h"

namespace telvix::app {

// Accepts connections for the HTTP server and keeps them within the limits: a deadline on
// each, and a cap on how many are open, the longest idle giving way to a new one.
class ConnectionLimiter final : public QTcpServer {
public:
    ConnectionLimiter(const ServerLimits& limits, QObject* parent)
        : QTcpServer(parent), m_limits(limits) {}

    // A request was answered on socket: it counts as fresh again.
    void answered(QTcpSocket* socket) {
        const auto it = find(socket);
        if (it == m_open.end()) {
            return;
        }
        Connection connection = *it;
        m_open.erase(it);
        connection.deadline->start();
        m_open.push_back(connection);
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Unread bytes stay buffered until a whole request has arrived; past this the socket
        // stops reading and the request waits for its deadline.
        socket->setReadBufferSize(m_limits.maxRequestBytes);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->setInterval(m_limits.deadline);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            if (const auto it = find(socket); it != m_open.end()) {
                m_open.erase(it);
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (const auto it = find(socket); it != m_open.end()) {
                m_open.erase(it);
            }
            socket->deleteLater();
        });
        while (static_cast<int>(m_open.size()) >= m_limits.maxConnections) {
            QTcpSocket* oldest = m_open.front().socket;
            m_open.erase(m_open.begin());
            oldest->abort();
        }
        deadline->start();
        m_open.push_back({socket, deadline});
        addPendingConnection(socket);
    }

private:
    struct Connection {
        QTcpSocket* socket;
        QTimer* deadline;
    };

    std::vector<Connection>::iterator find(const QTcpSocket* socket) {
        return std::find_if(m_open.begin(), m_open.end(),
                            [socket](const Connection& c) { return c.socket == socket; });
    }

    const ServerLimits m_limits;
    std::vector<Connection> m_open;  // least recently active first
};

namespace {

// The values of every header of that name, joined by commas.
QByteArray headerValue(const QHttpServerRequest& request, const char* wanted) {
    QByteArray joined;
    for (const auto& [name, value] : request.headers()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            if (!joined.isEmpty()) {
                joined += ',';
            }
            joined += value;
        }
    }
    return joined;
}

QByteArray scrape(const metrics::Readings* readings, metrics::Format format) {
    std::string text;
    text.reserve(16 * 1024);
    metrics::appendExposition(text, readings ? *readings : metrics::Readings{}, format);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray indexPage() {
    return QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + AppTitle +
           "</title></head>\n<body><h1>" + AppTitle +
           "</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";
}

}  // namespace

MetricsServer::MetricsServer(Latest latest, ServerLimits limits, QObject* parent)
    : QAbstractHttpServer(parent), m_latest(std::move(latest)), m_limits(limits) {}

std::expected<quint16, common::Error> MetricsServer::start(const QHostAddress& address,
                                                           quint16 port) {
    auto* connections = new ConnectionLimiter(m_limits, this);
    if (!connections->listen(address, port)) {
        common::Error error{connections->errorString().toStdString()};
        delete connections;
        return std::unexpected(std::move(error));
    }
    m_connections = connections;
    bind(connections);
    return connections->serverPort();
}

bool MetricsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    const QString path = request.url().path();
    if (request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
    } else if (path == QStringLiteral("/metrics")) {
        const auto format = metrics::negotiateFormat(headerValue(request, "accept").toStdString());
        const auto readings = m_latest();
        responder.write(
            scrape(readings.get(), format),
            {{"Content-Type",
              QByteArray(metrics::contentType(format).data(),
                         static_cast<qsizetype>(metrics::contentType(format).size()))}});
    } else if (path == QStringLiteral("/")) {
        responder.write(indexPage(), {{"Content-Type", "text/html; charset=utf-8"}});
    } else {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
    }
    if (m_connections) {
        m_connections->answered(socket);
    }
    // The library keeps every connection open; a client that asked to close it waits for that.
    // Closed from the event loop: a socket that disconnects while its request is handled is
    // never released by the library.
    if (headerValue(request, "connection").toLower().contains("close")) {
        QMetaObject::invokeMethod(socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
    }
    return true;
}

void MetricsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace telvix::app
