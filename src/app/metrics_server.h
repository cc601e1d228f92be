#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include "common/error.h"
#include "metrics/readings.h"

namespace telvix::app {

class ConnectionLimiter;

struct ServerLimits {
    int maxConnections = 8;
    // A connection is closed when it has not completed a request this long after it opened or
    // after its last response: slow and idle clients cannot hold their place.
    std::chrono::milliseconds deadline{10'000};
    // Request line and headers together; a larger request stalls until the deadline.
    qint64 maxRequestBytes = 16 * 1024;
};

// Serves GET /metrics (the latest readings, in the format the Accept header asks for) and GET /
// (a page linking to it); everything else is 404. At most maxConnections at once: a new one
// closes the connection that has been idle longest. Lives on the thread of its event loop.
class MetricsServer final : public QAbstractHttpServer {
public:
    // Called for every scrape on the server's thread; may return null before the first sample.
    using Latest = std::function<std::shared_ptr<const metrics::Readings>()>;

    explicit MetricsServer(Latest latest, ServerLimits limits = {}, QObject* parent = nullptr);

    // Listens on address:port (port 0 takes a free one); returns the port or why not.
    std::expected<quint16, common::Error> start(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    const Latest m_latest;
    const ServerLimits m_limits;
    ConnectionLimiter* m_connections = nullptr;  // owned by this server once listening
};

}  // namespace telvix::app
