/*
 * Runs a real MetricsServer on the loopback address and checks who gets the metrics, first over
 * plain HTTP with bcrypt users, then over TLS. The fixture owns the readings and the server, and
 * each test passes start() the access rules and talks to the port it returns. The TLS test makes
 * its certificate with the openssl program, has serverAccess turn the file paths into access
 * rules, and is skipped where TLS or openssl is not available.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "app/metrics_server.h"
#include "app/server_access.h"
#include "raw_http_client.h"

namespace telvix::app {
namespace {

// The password is "hunter2", at the lowest cost bcrypt allows.
constexpr const char* kHash = "$2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm";

// Each extra header must bring its own line end, as basic() does, because only the blank line that
// closes the head is added after them.
QByteArray get(const QByteArray& extraHeaders = {}, const QByteArray& method = "GET") {
    return method + " /metrics HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders + "\r\n";
}

QByteArray basic(const QByteArray& credentials) {
    return "Authorization: Basic " + credentials.toBase64() + "\r\n";
}

class MetricsServerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        metrics::Readings readings;
        readings.values[monitor::Metric::Cpu] = 25;
        m_readings = std::make_shared<const metrics::Readings>(readings);
    }

    // Port 0 lets the system pick a free port, so tests can run side by side. A failure is
    // recorded and gives port 0, since a fatal assertion cannot be used in a function that returns
    // a value.
    quint16 start(ServerAccess access) {
        m_server = std::make_unique<MetricsServer>([this] { return m_readings; }, ServerLimits{},
                                                   std::move(access));
        const auto port = m_server->start(QHostAddress::LocalHost, 0);
        EXPECT_TRUE(port) << port.error().message;
        return port.value_or(0);
    }

    std::shared_ptr<const metrics::Readings> m_readings;
    // Declared after the readings so that it is destroyed before them: its callback reads
    // m_readings through this.
    std::unique_ptr<MetricsServer> m_server;
};

TEST_F(MetricsServerAccessTest, OnlyAUserWithTheRightPasswordSeesTheMetrics) {
    std::string yHash = kHash;
    yHash.replace(0, 4, "$2y$");  // as htpasswd writes it
    const quint16 port = start({.tls = std::nullopt, .users = {{"alice", kHash}, {"bob", yHash}}});
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    // The cases share one server and their order matters: after alice has been let in twice, a
    // wrong password for her must still fail. The explicit 15 keeps the zero byte and the x behind
    // it in the credentials, which would match if the password were cut at the zero. The last case
    // shows that the field name and the scheme may be in lower case.
    const Case cases[] = {
        {"no credentials", get(), 401},
        {"wrong password", get(basic("alice:hunter3")), 401},
        {"unknown user", get(basic("carol:hunter2")), 401},
        {"password with a zero byte", get(basic(QByteArray("alice:hunter2\0x", 15))), 401},
        {"not base64", get("Authorization: Basic !!!\r\n"), 401},
        {"another scheme",
         get("Authorization: Bearer " + QByteArray("alice:hunter2").toBase64() + "\r\n"), 401},
        {"alice", get(basic("alice:hunter2")), 200},
        {"alice again, remembered", get(basic("alice:hunter2")), 200},
        {"then a wrong one", get(basic("alice:hunter")), 401},
        {"bob, $2y$", get("authorization: basic " + QByteArray("bob:hunter2").toBase64() + "\r\n"),
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(port);
        client.send(c.request);
        const auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->body.contains("telvix_cpu_busy_ratio"), c.status == 200);
        EXPECT_EQ(reply->head.contains("\r\nwww-authenticate: basic realm=\"telvix\""),
                  c.status == 401);
    }
}

// A throwaway certificate made with openssl; empty when openssl is missing or fails.
struct Certificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};

std::optional<Certificate> makeCertificate(const QTemporaryDir& dir) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        return std::nullopt;
    }
    const Certificate made{dir.filePath(QStringLiteral("cert.pem")).toStdString(),
                           dir.filePath(QStringLiteral("key.pem")).toStdString()};
    QProcess process;
    // The option -nodes leaves the key unencrypted, so openssl asks for no passphrase and the
    // server can load the key without one.
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
                   QString::fromStdString(made.key), QStringLiteral("-out"),
                   QString::fromStdString(made.cert)});
    // The exit code means something only once the process has finished, so the wait is tested
    // first.
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    return made;
}

// The answer to request over TLS, or nullopt when the handshake or the answer did not come.
std::optional<Reply> tlsRequest(quint16 port, const QByteArray& request) {
    QSslSocket socket;
    // The certificate is self-signed, so verifying it would fail the handshake.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    QByteArray received;
    QObject::connect(&socket, &QSslSocket::readyRead, &socket,
                     [&] { received += socket.readAll(); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!waitUntil([&] { return socket.isEncrypted(); })) {
        return std::nullopt;
    }
    socket.write(request);
    // The answer is whole once the head, its 4-byte blank line and the announced length are in:
    // with the head ending at 100 and a length of 25, that takes 129 bytes. The 18 skips the line
    // end, the field name, the colon and the space. The checks on end and at come first because
    // both are -1 until their text arrives.
    if (!waitUntil([&] {
            const auto end = received.indexOf("\r\n\r\n");
            const auto at = received.toLower().indexOf("\r\ncontent-length: ");
            return end > 0 && at > 0 && at < end &&
                   received.size() >=
                       end + 4 + received.mid(at + 18, end - at - 18).split('\r')[0].toLongLong();
        })) {
        return std::nullopt;
    }
    const auto end = received.indexOf("\r\n\r\n");
    // The status follows the 9 characters of "HTTP/1.1 ". The head is lowered for comparing, but
    // the body is kept as sent.
    return Reply{.status = received.mid(9, 3).toInt(),
                 .head = received.left(end).toLower(),
                 .body = received.mid(end + 4)};
}

TEST_F(MetricsServerAccessTest, OverTlsWithPasswordsAndRefusesPlainHttp) {
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "Qt has no TLS backend here";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto certificate = makeCertificate(dir);
    if (!certificate) {
        GTEST_SKIP() << "openssl is missing or could not make a certificate";
    }
    const auto access = serverAccess(
        WebConfig{.tls = WebConfig::Tls{.certFile = certificate->cert, .keyFile = certificate->key},
                  .users = {{"alice", kHash}}});
    ASSERT_TRUE(access) << access.error().message;
    const quint16 port = start(*access);

    const auto refused = tlsRequest(port, get());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_FALSE(refused->body.contains("telvix_"));
    const auto scraped = tlsRequest(port, get(basic("alice:hunter2")));
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    EXPECT_TRUE(scraped->body.contains("\ntelvix_cpu_busy_ratio 0.25\n"));

    // Even the right password gets no HTTP answer on the TLS port. Other bytes may arrive before
    // the close, such as a TLS alert, so only "HTTP/" is ruled out.
    RawHttpClient plain(port);
    plain.send(get(basic("alice:hunter2")));
    EXPECT_TRUE(plain.closedByServer());
    EXPECT_FALSE(plain.received().contains("HTTP/")) << plain.received().data();
}

TEST_F(MetricsServerAccessTest, SaysWhichTlsFileItCannotUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path notPem = dir.filePath(QStringLiteral("x.pem")).toStdString();
    QFile file(QString::fromStdString(notPem));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate\n");
    // Closing writes out the buffered text, so serverAccess finds it in the file.
    file.close();
    const auto missing = dir.filePath(QStringLiteral("missing.pem")).toStdString();
    const auto access = serverAccess(
        WebConfig{.tls = WebConfig::Tls{.certFile = notPem, .keyFile = notPem}, .users = {}});
    ASSERT_FALSE(access);
    // Without a TLS backend the configuration is still refused, but the reason may be another one,
    // so the text is compared only with a backend.
    if (QSslSocket::supportsSsl()) {
        EXPECT_EQ(access.error().message, notPem.string() + ": no PEM certificate");
    }
    const auto noFile = serverAccess(
        WebConfig{.tls = WebConfig::Tls{.certFile = missing, .keyFile = notPem}, .users = {}});
    ASSERT_FALSE(noFile);
}

}  // namespace
}  // namespace telvix::app
