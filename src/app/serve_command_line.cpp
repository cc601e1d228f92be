/*
 * Turns the arguments of the serve command into a call of serveCommand. It checks the command
 * word, hands the rest to the parser and splits the listen option into address and port. Wrong
 * input ends in a usage error before serveCommand runs; otherwise its result becomes the exit
 * code.
 */
#include "app/serve_command_line.h"

#include <QCommandLineOption>
#include <QHostAddress>
#include <QRegularExpression>
#include <optional>
#include <utility>

#include "app/command_parser.h"
#include "app/serve_command.h"

namespace telvix::app {
namespace {

// Checks the shape only; by the time it is used, setAddress has refused numbers out of range such
// as 300.
const QRegularExpression kDottedQuad(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));

// "ADDRESS:PORT" with an IPv6 address in brackets; "localhost" is the loopback address.
std::optional<std::pair<QHostAddress, quint16>> parseListen(const QString& text) {
    // The last colon, because an IPv6 address has colons of its own: [::1]:9420 splits into [::1]
    // and 9420. A missing colon gives -1 and an empty host gives 0, and both are refused.
    const auto colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = text.left(colon);
    bool ok = false;
    // The range is checked before the cast to quint16, which would turn 70000 into 4464.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535) {
        return std::nullopt;
    }
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed) {
        host = host.mid(1, host.size() - 2);
    }
    QHostAddress address;
    if (host == QStringLiteral("localhost")) {
        address = QHostAddress(QHostAddress::LocalHost);
    } else if (!address.setAddress(host) ||
               (address.protocol() == QAbstractSocket::IPv6Protocol) != bracketed) {
        return std::nullopt;
    } else if (!bracketed && !kDottedQuad.match(host).hasMatch()) {
        return std::nullopt;  // the short forms such as 127.1, which few would mean
    }
    return std::pair{address, static_cast<quint16>(port)};
}

}  // namespace

int serveCommandLine(int& argc, char** argv) {
    QStringList args = arguments(argc, argv);
    if (args.size() < 2 || args[1] != QStringLiteral("serve")) {
        return usageError(QStringLiteral("this program runs only the serve command."));
    }
    // Its parser sees the program name, then the command's options.
    args.removeAt(1);
    Parser p;
    const QCommandLineOption listen(QStringLiteral("listen"), QString(),
                                    QStringLiteral("ADDRESS:PORT"),
                                    QStringLiteral("127.0.0.1:9420"));
    const QCommandLineOption webConfig(QStringLiteral("web-config"), QString(),
                                       QStringLiteral("FILE"));
    const QCommandLineOption noHistory(QStringLiteral("no-history"));
    p.parser.addOptions({listen, webConfig, noHistory});
    if (const auto error = p.parse(args)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    const QString where = p.parser.value(listen);
    const auto endpoint = parseListen(where);
    if (!endpoint) {
        return usageError(
            QStringLiteral("--listen wants ADDRESS:PORT, such as 127.0.0.1:9420 or [::1]:9420, "
                           "not '%1'.")
                .arg(where));
    }
    std::optional<QString> webConfigFile;
    if (p.parser.isSet(webConfig)) {
        webConfigFile = p.parser.value(webConfig);
    }
    return serveCommand(argc, argv, endpoint->first, endpoint->second, webConfigFile,
                        !p.parser.isSet(noHistory));
}

}  // namespace telvix::app
