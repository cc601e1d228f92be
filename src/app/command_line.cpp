#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <string_view>

#include "app/argument_bytes.h"
#include "app/headless_commands.h"
#include "common/app_info.h"

namespace telvix::app {
namespace {

constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    R"(Usage: telvix [--start]
       telvix profile [--sudo] [--security]
       telvix snapshot [--format json|csv|html] [-o FILE]
       telvix serve [--listen ADDRESS:PORT] [--web-config FILE]

Without a command, opens the window (this needs a graphical session).
  --start              start monitoring as soon as the window opens
  -h, --help           print this help and exit
  -v, --version        print the version and exit

Commands, which need no display:
  profile              print the system profile report to standard output
    --sudo             run the tools through sudo -n (after sudo -v)
    --security         add the security section (ports, firewall, services)
  snapshot             sample for one second and write one snapshot with a fresh
                       profile to standard output
    --format FORMAT    json (the default), csv or html
    -o, --output FILE  write to FILE instead
  serve                serve the machine's metrics for Prometheus at /metrics,
                       sampling twice a second, until stopped
    --listen ADDRESS:PORT
                       where to listen (default 127.0.0.1:9420, this machine
                       only); other machines can scrape only with an explicit
                       address such as 0.0.0.0:9420 or [::]:9420
    --web-config FILE  TLS and passwords for the endpoint, from a web
                       configuration file (tls_server_config: cert_file,
                       key_file; basic_auth_users: user: bcrypt hash)
)";

void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int usageError(const QString& why) {
    const std::string line = argumentBytes(why);
    std::fprintf(stderr, "telvix: %s\n", line.c_str());
    print(stderr, kUsage);
    return kUsageError;
}

int printHelp() {
    print(stdout, kUsage);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << argumentText(argv[i]);
    }
    return list;
}

// A parser of one command's options; --help belongs to every command.
struct Parser {
    QCommandLineParser parser;
    const QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};

    Parser() { parser.addOption(help); }

    // The usage error's exit code when args do not parse or hold stray arguments.
    std::optional<int> parse(const QStringList& args) {
        if (!parser.parse(args)) {
            return usageError(parser.errorText());
        }
        if (!parser.positionalArguments().isEmpty()) {
            return usageError(QStringLiteral("unexpected argument '%1'.")
                                  .arg(parser.positionalArguments().constFirst()));
        }
        return std::nullopt;
    }
};

const QRegularExpression kDottedQuad(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));

// "ADDRESS:PORT" with an IPv6 address in brackets; "localhost" is the loopback address.
std::optional<std::pair<QHostAddress, quint16>> parseListen(const QString& text) {
    const auto colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = text.left(colon);
    bool ok = false;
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

int runProfile(const QStringList& args) {
    Parser p;
    const QCommandLineOption sudo(QStringLiteral("sudo"));
    const QCommandLineOption security(QStringLiteral("security"));
    p.parser.addOptions({sudo, security});
    if (const auto error = p.parse(args)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    return profileCommand(p.parser.isSet(sudo), p.parser.isSet(security));
}

int runSnapshot(const QStringList& args) {
    Parser p;
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"),
                                    QStringLiteral("json"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QString(), QStringLiteral("FILE"));
    p.parser.addOptions({format, output});
    if (const auto error = p.parse(args)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    const QString name = p.parser.value(format);
    SnapshotFormat chosen{};
    if (name == QStringLiteral("json")) {
        chosen = SnapshotFormat::Json;
    } else if (name == QStringLiteral("csv")) {
        chosen = SnapshotFormat::Csv;
    } else if (name == QStringLiteral("html")) {
        chosen = SnapshotFormat::Html;
    } else {
        return usageError(QStringLiteral("unknown format '%1' (json, csv or html).").arg(name));
    }
    std::optional<std::string> path;
    if (p.parser.isSet(output)) {
        path = argumentBytes(p.parser.value(output));
    }
    return snapshotCommand(chosen, path);
}

int runServe(int& argc, char** argv, const QStringList& args) {
    Parser p;
    const QCommandLineOption listen(QStringLiteral("listen"), QString(),
                                    QStringLiteral("ADDRESS:PORT"),
                                    QStringLiteral("127.0.0.1:9420"));
    const QCommandLineOption webConfig(QStringLiteral("web-config"), QString(),
                                       QStringLiteral("FILE"));
    p.parser.addOptions({listen, webConfig});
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
    return serveCommand(argc, argv, endpoint->first, endpoint->second, webConfigFile);
}

}  // namespace

int runCommandLine(int& argc, char** argv, WindowMain runWindow) {
    const QStringList args = arguments(argc, argv);
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        // The command's own parser sees the program name, then the command's options.
        QStringList rest = args;
        const QString command = rest.takeAt(1);
        if (command == QStringLiteral("profile")) {
            return runProfile(rest);
        }
        if (command == QStringLiteral("snapshot")) {
            return runSnapshot(rest);
        }
        if (command == QStringLiteral("serve")) {
            return runServe(argc, argv, rest);
        }
        return usageError(QStringLiteral("unknown command '%1'.").arg(command));
    }
    Parser p;
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption start(QStringLiteral("start"));
    p.parser.addOptions({version, start});
    if (const auto error = p.parse(args)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    if (p.parser.isSet(version)) {
        std::printf("telvix %s\n", AppVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return runWindow(argc, argv, WindowOptions{.startMonitoring = p.parser.isSet(start)});
}

}  // namespace telvix::app
