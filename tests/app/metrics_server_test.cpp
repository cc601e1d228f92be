/*
 * Drives a real MetricsServer over loopback connections and checks its pages, how long it keeps
 * connections, and whom it drops when full. The fixture holds the readings that the server's
 * callback hands out, and start() builds a server with the limits a test needs and returns its
 * port. Tests that change the readings do so before start(). Time limits are part of the checks: a
 * short deadline is set where it should close a connection, and an hour where something else
 * should.
 */
#include "app/metrics_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "raw_http_client.h"

namespace telvix::app {
namespace {

using Client = RawHttpClient;

QByteArray get(const QByteArray& target, const QByteArray& extraHeaders = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders + "\r\n";
}

class MetricsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        metrics::Readings readings;
        readings.values[monitor::Metric::Cpu] = 25;
        m_readings = std::make_shared<const metrics::Readings>(readings);
    }

    // The callback reads m_readings when it is called, so the server gets whatever a test has put
    // there. Port 0 asks the system for a free port.
    quint16 start(ServerLimits limits = {}) {
        m_server = std::make_unique<MetricsServer>([this] { return m_readings; }, limits);
        const auto port = m_server->start(QHostAddress::LocalHost, 0);
        EXPECT_TRUE(port) << port.error().message;
        return port.value_or(0);
    }

    // Far more than the kernel buffers of a connection whose client reads nothing, so that its
    // answer stays in the server until the client reads.
    void serveALargeScrape() {
        metrics::Readings large;
        large.PerCore.assign(300'000, 50);  // about 13 MB
        m_readings = std::make_shared<const metrics::Readings>(large);
    }

    std::shared_ptr<const metrics::Readings> m_readings;
    // Declared last so that it is destroyed first, while the readings its callback uses still
    // exist.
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
    // The method is checked as well as the path: POST to /metrics gives 405, not the page. An
    // absolute target is answered like its path alone. Content types are looked up as part of the
    // head, so "text/plain" also matches the longer value with version and charset.
    const Case cases[] = {
        {"metrics", get("/metrics"), 200, "text/plain; version=0.0.4; charset=utf-8",
         "\ntelvix_cpu_busy_ratio 0.25\n"},
        {"metrics with a query", get("/metrics?x=1"), 200, "text/plain", "telvix_build_info"},
        {"openmetrics on request",
         get("/metrics", "Accept: application/openmetrics-text;version=1.0.0,text/plain;q=0.5\r\n"),
         200, "application/openmetrics-text; version=1.0.0; charset=utf-8", "# EOF\n"},
        {"index", get("/"), 200, "text/html", "<a href=\"/metrics\">"},
        {"other path", get("/metrics/x"), 404, "", ""},
        {"absolute form", get("http://localhost:9420/metrics"), 200, "text/plain",
         "telvix_build_info"},
        {"post", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 405, "", ""},
        {"delete", "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", 405, "", ""},
    };
    const quint16 port = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(port);
        client.send(c.request);
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_TRUE(reply->head.contains("content-type: " + c.contentType)) << reply->head.data();
        // Allow must come with a 405 and be absent from the other answers.
        EXPECT_EQ(reply->head.contains("\r\nallow: get, head"), c.status == 405)
            << reply->head.data();
        EXPECT_TRUE(reply->body.contains(c.bodyHolds)) << reply->body.data();
    }
}

TEST_F(MetricsServerTest, ServesOnlyTheBuildBeforeTheFirstSample) {
    // A null pointer stands for no sample yet. The page is still a 200, and starts with the build
    // information instead of a reading.
    m_readings = nullptr;
    Client client(start());
    client.send(get("/metrics"));
    const auto reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->body.startsWith("# HELP telvix_build_info ")) << reply->body.data();
}

TEST_F(MetricsServerTest, KeepsAConnectionForTheNextScrape) {
    // One client sends all three requests, so a server that closed after an answer would fail the
    // second round.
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
    constexpr auto deadline = 1s;
    const quint16 port = start({.deadline = deadline});
    Client idle(port);
    Client slow(port);
    ASSERT_TRUE(slow.connected());
    const QByteArray request = get("/metrics");
    // A byte at most every 50 ms: the deadline comes long before the whole request, and bytes
    // that trickle in do not renew it.
    qsizetype sent = 0;
    // The loop stops one byte short, so the request is never complete and only the deadline can
    // end it. Waiting for the close also sets the pace: the 41 bytes would take over 2 seconds,
    // twice the deadline.
    while (sent < request.size() - 1 && !slow.closedByServer(50ms)) {
        slow.send(request.mid(sent++, 1));
    }
    EXPECT_TRUE(slow.closedByServer());
    // One second holds 20 waits of 50 ms, so at most 21 bytes go out before the close is seen.
    EXPECT_LE(sent, deadline / 50ms + 1);
    EXPECT_TRUE(idle.closedByServer());
    // Each answer renews the deadline: three waits of most of it outlast it.
    Client steady(port);
    for (int scrape = 0; scrape < 3; ++scrape) {
        // The condition never holds, so this just lets 600 ms pass. Each wait is shorter than the
        // deadline, but the three add up to 1.8 seconds.
        waitUntil([] { return false; }, deadline * 6 / 10);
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
    // The fourth connection needs a place. By age alone held[0] and then held[1] would be next,
    // but the answer made held[1] the most recently active, so held[0] has to go and held[1] has
    // to stay.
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
    // A megabyte is 64 times the request limit, and the blank line that ends a head never comes.
    // The other client has to be served while this connection is still pending.
    huge.send("GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\n");
    Client scraper(port);
    scraper.send(get("/metrics"));
    ASSERT_TRUE(scraper.reply());
    // The 200 ms wait ends before the 500 ms deadline; the close is then awaited separately.
    EXPECT_FALSE(huge.reply(200ms));
    EXPECT_TRUE(huge.closedByServer());
}

// HTTP/1.0 closes after each answer unless the client asks to keep the connection; the
// deadline is an hour, so only the answer can have closed it.
TEST_F(MetricsServerTest, KeepsAnHttp10ConnectionOnlyWhenTheClientAsks) {
    const quint16 port = start({.deadline = 1h});
    {
        Client client(port);
        client.send("GET /metrics HTTP/1.0\r\n\r\n");
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(reply->head.contains("\r\nconnection: close")) << reply->head.data();
        EXPECT_TRUE(client.closedByServer());
    }
    Client kept(port);
    for (int scrape = 0; scrape < 2; ++scrape) {
        kept.send("GET /metrics HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
        const auto reply = kept.reply();
        ASSERT_TRUE(reply) << "scrape " << scrape;
        EXPECT_TRUE(reply->head.contains("\r\nconnection: keep-alive")) << reply->head.data();
    }
    // Absence can only be watched for a while: no close within 100 ms counts as kept.
    EXPECT_FALSE(kept.closedByServer(100ms));
    // HTTP/1.1 keeps it without saying so, and closes when asked.
    Client asked(port);
    // Close wins over keep-alive in the same list.
    asked.send(get("/metrics", "Connection: keep-alive, close\r\n"));
    const auto reply = asked.reply();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->head.contains("\r\nconnection: close"));
    EXPECT_TRUE(asked.closedByServer());
}

// HEAD announces what GET would send, and sends no body: the next answer on the connection
// starts right after the head.
TEST_F(MetricsServerTest, AnswersHeadLikeGetWithoutTheBody) {
    Client client(start());
    client.send(get("/metrics"));
    const auto full = client.reply();
    ASSERT_TRUE(full);
    for (const char* target : {"/metrics", "/"}) {
        SCOPED_TRACE(target);
        client.send("HEAD " + QByteArray(target) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // Passing false tells the client to expect no body. Otherwise it would wait for the bytes
        // that Content-Length announces and HEAD leaves out.
        const auto head = client.reply(5s, false);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, 200);
        EXPECT_TRUE(head->body.isEmpty());
        client.send(get(target));
        const auto body = client.reply();
        ASSERT_TRUE(body);
        // The head ends before its last line break, so one is added to let the final field match
        // too. The line end after the number keeps a length of 123 from matching 1234. The
        // comparison with a later GET works because the readings stay the same.
        EXPECT_TRUE(
            (head->head + "\r\n")
                .contains("\r\ncontent-length: " + QByteArray::number(body->body.size()) + "\r\n"))
            << head->head.data();
        // Body bytes sent after HEAD would show up here, in front of the status line.
        EXPECT_TRUE(body->head.startsWith("http/1.1 200 ok\r\n")) << body->head.data();
    }
    EXPECT_TRUE(full->head.contains("\r\ncontent-type: text/plain; version=0.0.4"));
}

TEST_F(MetricsServerTest, RefusesWhatItDoesNotSpeakAndCloses) {
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    // A version the server does not speak gives 505, while a head it cannot parse gives 400,
    // including a request line with no version at all.
    const Case cases[] = {
        {"HTTP/2.0", "GET /metrics HTTP/2.0\r\n\r\n", 505},
        {"HTTP/3", "GET /metrics HTTP/3\r\n\r\n", 505},
        {"HTTP/0.9 version", "GET /metrics HTTP/0.9\r\n\r\n", 505},
        {"no version", "GET /metrics\r\n\r\n", 400},
        {"folded field", get("/metrics", "X: a\r\n b\r\n"), 400},
        {"two lengths", get("/metrics", "Content-Length: 1\r\nContent-Length: 2\r\n"), 400},
        {"space before the colon", get("/metrics", "Accept : text/plain\r\n"), 400},
    };
    // With an hour's deadline, the close each case waits for can only come from the refusal.
    const quint16 port = start({.deadline = 1h});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(port);
        client.send(c.request);
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_TRUE(reply->head.contains("\r\nconnection: close"));
        EXPECT_TRUE(client.closedByServer());
    }
}

// An answer still being sent keeps its connection however many others arrive: an idle one
// gives way, and when none is idle the newcomer does.
TEST_F(MetricsServerTest, AFloodOfConnectionsNeverCutsAnAnswerBeingSent) {
    serveALargeScrape();
    const quint16 port = start({.maxConnections = 2});
    Client idle(port);
    Client slow(port, 4096);
    slow.send(get("/metrics"));
    // The flood must not begin earlier: until its answer is under way, slow could be taken for an
    // idle connection and closed.
    ASSERT_TRUE(slow.answerStarted());
    // Both places are taken by idle and slow, so flood1 pushes out idle. After that, flood1 and
    // flood2 have sent nothing and each gives way to the next, while slow keeps its place
    // throughout.
    Client flood1(port);
    EXPECT_TRUE(idle.closedByServer());
    Client flood2(port);
    EXPECT_TRUE(flood1.closedByServer());
    Client flood3(port);
    EXPECT_TRUE(flood2.closedByServer());
    const auto reply = slow.reply(60s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The cores count from 0, so 299999 is the last of 300,000. Finding its line shows that the
    // answer arrived to the end.
    EXPECT_TRUE(reply->body.contains("{cpu=\"299999\"} 0.5\n"));
}

TEST_F(MetricsServerTest, ANewcomerWaitsWhileEveryPlaceIsAnswering) {
    serveALargeScrape();
    const quint16 port = start({.maxConnections = 1});
    Client slow(port, 4096);
    slow.send(get("/metrics"));
    ASSERT_TRUE(slow.answerStarted());
    Client waiting(port);
    waiting.send(get("/"));
    // The only place is held by an answer in progress, so even a complete request gets nothing
    // yet.
    EXPECT_FALSE(waiting.reply(100ms));
    // Reading the whole large answer lets the place pass on. The waiting client does not send its
    // request again; the one sent earlier must still be answered.
    ASSERT_TRUE(slow.reply(60s));
    const auto reply = waiting.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

// Requests that arrive together, more than there are places: the ones already sent are read
// before anyone is closed for a newcomer, so every one is answered.
TEST_F(MetricsServerTest, ABurstBeyondTheLimitIsAnsweredInFull) {
    const quint16 port = start({.maxConnections = 2});
    std::vector<std::unique_ptr<Client>> burst;
    for (int i = 0; i < 12; ++i) {
        burst.push_back(std::make_unique<Client>(port));
        // HTTP/1.0 without keep-alive closes after its answer, so each answered request frees a
        // place for another. Replies are read only after all twelve requests are sent, six times
        // as many as there are places.
        burst.back()->send("GET /metrics HTTP/1.0\r\n\r\n");
    }
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const auto reply = burst[i]->reply();
        ASSERT_TRUE(reply) << "request " << i;
        EXPECT_EQ(reply->status, 200);
    }
}

}  // namespace
}  // namespace telvix::app
