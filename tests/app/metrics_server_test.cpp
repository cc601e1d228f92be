#include "app/metrics_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace telvix::app {
namespace {

using namespace std::chrono_literals;

// The one application object of the test program, made on first use.
QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "telvix_cli_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Server and clients share this thread: waiting runs its event loop.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Reply {
    int status = 0;
    QByteArray headers;  // lower-cased
    QByteArray body;
};

class Client {
public:
    explicit Client(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_received += m_socket.readAll(); });
    }

    bool connected() {
        return waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    void send(const QByteArray& bytes) {
        if (connected()) {
            m_socket.write(bytes);
        }
    }

    std::optional<Reply> reply(std::chrono::milliseconds timeout = 5s) {
        Reply reply;
        const bool complete = waitUntil(
            [&] {
                const auto end = m_received.indexOf("\r\n\r\n");
                if (end < 0) {
                    return false;
                }
                reply.headers = m_received.left(end).toLower();
                const auto at = reply.headers.indexOf("content-length:");
                const auto length =
                    at < 0 ? 0
                           : reply.headers.mid(at + 15, reply.headers.indexOf('\r', at) - at - 15)
                                 .trimmed()
                                 .toLongLong();
                if (m_received.size() < end + 4 + length) {
                    return false;
                }
                reply.status = m_received.mid(9, 3).toInt();
                reply.body = m_received.mid(end + 4, length);
                m_received.remove(0, end + 4 + length);
                return true;
            },
            timeout);
        return complete ? std::optional(reply) : std::nullopt;
    }

    bool closedByServer(std::chrono::milliseconds timeout = 5s) {
        return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                         timeout);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

QByteArray get(const QByteArray& target, const QByteArray& extraHeaders = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders + "\r\n";
}

class MetricsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        metrics::Readings readings;
        readings.cpuBusyRatio = 0.25;
        m_readings = std::make_shared<const metrics::Readings>(readings);
    }

    quint16 start(ServerLimits limits = {}) {
        m_server = std::make_unique<MetricsServer>([this] { return m_readings; }, limits);
        const auto port = m_server->start(QHostAddress::LocalHost, 0);
        EXPECT_TRUE(port) << port.error().message;
        return port.value_or(0);
    }

    std::shared_ptr<const metrics::Readings> m_readings;
    std::unique_ptr<MetricsServer> m_server;
};

TEST_F(MetricsServerTest, AnswersTheMetricsAndIndexPagesAndNothingElse) {
    struct Case {
        const char* name;
        QByteArray request;
        int status;
        QByteArray contentType;
        QByteArray bodyHolds;
    };
    const Case cases[] = {
        {"metrics", get("/metrics"), 200, "text/plain; version=0.0.4; charset=utf-8",
         "\ntelvix_cpu_busy_ratio 0.25\n"},
        {"metrics with a query", get("/metrics?x=1"), 200, "text/plain", "telvix_build_info"},
        {"openmetrics on request",
         get("/metrics", "Accept: application/openmetrics-text;version=1.0.0,text/plain;q=0.5\r\n"),
         200, "application/openmetrics-text; version=1.0.0; charset=utf-8", "# EOF\n"},
        {"index", get("/"), 200, "text/html", "<a href=\"/metrics\">"},
        {"other path", get("/metrics/x"), 404, "", ""},
        {"post", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 404, "", ""},
        {"head", "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 404, "", ""},
    };
    const quint16 port = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(port);
        client.send(c.request);
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_TRUE(reply->headers.contains("content-type: " + c.contentType))
            << reply->headers.data();
        EXPECT_TRUE(reply->body.contains(c.bodyHolds)) << reply->body.data();
    }
}

TEST_F(MetricsServerTest, ServesOnlyTheBuildBeforeTheFirstSample) {
    m_readings = nullptr;
    Client client(start());
    client.send(get("/metrics"));
    const auto reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->body.startsWith("# HELP telvix_build_info ")) << reply->body.data();
}

TEST_F(MetricsServerTest, KeepsAConnectionForTheNextScrape) {
    Client client(start());
    for (int scrape = 0; scrape < 3; ++scrape) {
        client.send(get("/metrics"));
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

TEST_F(MetricsServerTest, ClosesTheConnectionAfterTheReplyWhenAskedTo) {
    Client client(start());
    client.send(get("/metrics", "Connection: close\r\n"));
    ASSERT_TRUE(client.reply());
    EXPECT_TRUE(client.closedByServer(1s));
}

TEST_F(MetricsServerTest, ClosesIdleAndSlowConnectionsAtTheDeadline) {
    const quint16 port = start({.deadline = 300ms});
    Client idle(port);
    Client slow(port);
    ASSERT_TRUE(slow.connected());
    const QByteArray request = get("/metrics");
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < request.size() - 1 && !slow.closedByServer(50ms); ++i) {
        slow.send(request.mid(i, 1));
    }
    EXPECT_TRUE(slow.closedByServer());
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_LT(timer.elapsed(), 3000);
    // Each answer renews the deadline.
    Client steady(port);
    for (int scrape = 0; scrape < 3; ++scrape) {
        waitUntil([] { return false; }, 200ms);
        steady.send(get("/metrics"));
        ASSERT_TRUE(steady.reply()) << "scrape " << scrape;
    }
}

TEST_F(MetricsServerTest, ANewConnectionClosesTheLongestIdleOneWhenFull) {
    const quint16 port = start({.maxConnections = 3});
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Client>(port));
        ASSERT_TRUE(held.back()->connected());
        waitUntil([] { return false; }, 20ms);  // accepted in this order
    }
    // The second one scrapes, so the first is now the longest idle.
    held[1]->send(get("/metrics"));
    ASSERT_TRUE(held[1]->reply());
    Client scraper(port);
    scraper.send(get("/metrics"));
    const auto reply = scraper.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(held[0]->closedByServer());
    EXPECT_FALSE(held[1]->closedByServer(100ms));
}

TEST_F(MetricsServerTest, AnOversizedRequestIsNeverAnsweredAndOthersStillAre) {
    const quint16 port = start({.deadline = 500ms, .maxRequestBytes = 16 * 1024});
    Client huge(port);
    ASSERT_TRUE(huge.connected());
    huge.send("GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\n");
    Client scraper(port);
    scraper.send(get("/metrics"));
    ASSERT_TRUE(scraper.reply());
    EXPECT_FALSE(huge.reply(200ms));
    EXPECT_TRUE(huge.closedByServer());
}

}  // namespace
}  // namespace telvix::app
