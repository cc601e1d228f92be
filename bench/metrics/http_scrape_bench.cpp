#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <memory>

#include "app/metrics_server.h"
#include "big_machine.h"

namespace telvix::app {
namespace {

QCoreApplication& benchApp() {
    static int argc = 1;
    static char name[] = "telvix_http_scrape_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// One complete reply of the server: headers and as many body bytes as they announce.
bool replyComplete(const QByteArray& received) {
    const auto end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        return false;
    }
    const QByteArray key = "Content-Length: ";
    const auto at = received.indexOf(key);
    if (at < 0 || at > end) {
        return true;
    }
    const auto length =
        received.mid(at + key.size(), received.indexOf('\r', at) - at - key.size()).toLongLong();
    return received.size() >= end + 4 + length;
}

// One scrape of a 64-CPU machine over loopback on a kept connection: request, rendering,
// reply; client and server share this thread, as a scraper and the server share a machine.
void BM_HttpScrapeBigMachine(benchmark::State& state) {
    benchApp();
    const auto readings = std::make_shared<const metrics::Readings>(metrics::bigMachine());
    MetricsServer server([&readings] { return readings; });
    const auto port = server.start(QHostAddress::LocalHost, 0);
    if (!port) {
        state.SkipWithError(port.error().message.c_str());
        return;
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, *port);
    while (client.state() != QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents();
    }
    const QByteArray request = "GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n";
    QByteArray received;
    for (auto _ : state) {
        received.clear();
        client.write(request);
        while (!replyComplete(received)) {
            QCoreApplication::processEvents();
            received += client.readAll();
        }
    }
    state.counters["bytes"] = static_cast<double>(received.size());
}
BENCHMARK(BM_HttpScrapeBigMachine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace telvix::app
