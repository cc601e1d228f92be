/*
 * Turns a loaded web configuration into the access the server is given: the users are copied, and
 * the certificate and key files are read and parsed into a Qt TLS configuration. A failure on the
 * way comes back as an error, so a request for TLS does not quietly end in plain HTTP. A separate
 * check words the warning for an address and access that leave something exposed.
 */
#include "app/server_access.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace telvix::app {
namespace {

common::Error fileError(const std::filesystem::path& file, const std::string& why) {
    return {file.string() + ": " + why};
}

std::expected<QByteArray, common::Error> readPem(const std::filesystem::path& file) {
    QFile pem(QFile::decodeName(file.c_str()));
    if (!pem.open(QIODevice::ReadOnly)) {
        return std::unexpected(fileError(file, pem.errorString().toStdString()));
    }
    // A certificate chain or key is a few KiB; a limit keeps a wrong path from reading a disk.
    return pem.read(1024 * 1024);
}

std::expected<QSslConfiguration, common::Error> tlsConfiguration(const WebConfig::Tls& files) {
    if (!QSslSocket::supportsSsl()) {
        return std::unexpected(common::Error{"TLS is not available (Qt found no TLS backend)"});
    }
    const auto certificates = readPem(files.certFile);
    if (!certificates) {
        return std::unexpected(certificates.error());
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificates, QSsl::Pem);
    if (chain.isEmpty()) {
        return std::unexpected(fileError(files.certFile, "no PEM certificate"));
    }
    const auto keyPem = readPem(files.keyFile);
    if (!keyPem) {
        return std::unexpected(keyPem.error());
    }
    QSslKey key;
    // QSslKey has to be told the algorithm and is null when the PEM does not fit it, so the kinds
    // are tried in turn. No passphrase is given, so an encrypted key fails all three.
    for (const auto algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(*keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            break;
        }
    }
    if (key.isNull()) {
        return std::unexpected(fileError(files.keyFile, "no unencrypted PEM private key"));
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate must come first in the file, with the intermediates after it;
    // the whole chain goes to the clients.
    configuration.setLocalCertificate(chain.front());
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients are not asked for certificates of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

}  // namespace

std::expected<ServerAccess, common::Error> serverAccess(const WebConfig& config) {
    ServerAccess access{.tls = std::nullopt, .users = config.users};
    if (config.tls) {
        auto tls = tlsConfiguration(*config.tls);
        if (!tls) {
            return std::unexpected(tls.error());
        }
        access.tls = std::move(*tls);
    }
    return access;
}

std::optional<std::string> exposureWarning(const QHostAddress& address,
                                           const ServerAccess& access) {
    if (address.isLoopback()) {
        return std::nullopt;
    }
    if (access.users.empty()) {
        return "the metrics are open to anyone who can reach this machine; --web-config sets TLS "
               "and passwords";
    }
    if (!access.tls) {
        return "passwords and metrics cross the network unencrypted; tls_server_config in the web "
               "configuration encrypts them";
    }
    return std::nullopt;
}

}  // namespace telvix::app
