#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "app/argument_bytes.h"
#include "app/headless_commands.h"
#include "common/app_info.h"
#include "history/history_file.h"
#include "history/top_command.h"

namespace telvix::app {
namespace {

constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    R"(Usage: telvix [--start]
       telvix profile [--sudo] [--security]
       telvix snapshot [--format json|csv|html] [-o FILE]
       telvix serve [--listen ADDRESS:PORT] [--web-config FILE] [--no-history]
       telvix history top [--at TIME | --range LENGTH] [--by cpu|memory|io]
                          [--format text|csv|json]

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
  serve                serve the machine's metrics for Prometheus at /metrics
                       until stopped, sampling twice a second while it records
                       the history
    --listen ADDRESS:PORT
                       where to listen (default 127.0.0.1:9420, this machine
                       only); other machines can scrape only with an explicit
                       address such as 0.0.0.0:9420 or [::]:9420
    --web-config FILE  TLS and passwords for the endpoint, from a web
                       configuration file (tls_server_config: cert_file,
                       key_file; basic_auth_users: user: bcrypt hash)
    --no-history       record no history; then it samples only when scraped
  history top          print the processes that used most in one recorded minute
    --at TIME          that minute: HH:MM, YYYY-MM-DD HH:MM or RFC 3339
                       (default: the last complete minute recorded)
    --range LENGTH     instead, summed over the last LENGTH (90s, 15m, 1h, 2d)
    --by MEASURE       cpu (the default), memory (peak resident) or io (disk
                       bytes read and written)
    --format FORMAT    text (the default), csv or json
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

int runHistory(const QStringList& args) {
    if (args.size() < 2 || args[1] != QStringLiteral("top")) {
        return usageError(QStringLiteral("history wants the command top."));
    }
    QStringList rest = args;
    rest.removeAt(1);
    Parser p;
    const QCommandLineOption at(QStringLiteral("at"), QString(), QStringLiteral("TIME"));
    const QCommandLineOption range(QStringLiteral("range"), QString(), QStringLiteral("LENGTH"));
    const QCommandLineOption by(QStringLiteral("by"), QString(), QStringLiteral("MEASURE"),
                                QStringLiteral("cpu"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"),
                                    QStringLiteral("text"));
    p.parser.addOptions({at, range, by, format});
    if (const auto error = p.parse(rest)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    const auto now = std::chrono::system_clock::now();
    history::TopQuery query;
    if (p.parser.isSet(at) && p.parser.isSet(range)) {
        return usageError(QStringLiteral("--at and --range exclude each other."));
    }
    if (p.parser.isSet(at)) {
        query.at = history::parseTopTime(argumentBytes(p.parser.value(at)), now);
        if (!query.at) {
            return usageError(QStringLiteral("--at wants HH:MM, YYYY-MM-DD HH:MM or RFC 3339, "
                                             "not '%1'.")
                                  .arg(p.parser.value(at)));
        }
    }
    if (p.parser.isSet(range)) {
        query.range = history::parseTopRange(argumentBytes(p.parser.value(range)));
        if (!query.range) {
            return usageError(QStringLiteral("--range wants a length such as 90s, 15m, 1h or 2d, "
                                             "not '%1'.")
                                  .arg(p.parser.value(range)));
        }
    }
    const QString measure = p.parser.value(by);
    if (measure == QStringLiteral("cpu")) {
        query.by = history::TopBy::Cpu;
    } else if (measure == QStringLiteral("memory")) {
        query.by = history::TopBy::Memory;
    } else if (measure == QStringLiteral("io")) {
        query.by = history::TopBy::Io;
    } else {
        return usageError(QStringLiteral("unknown measure '%1' (cpu, memory or io).").arg(measure));
    }
    const QString name = p.parser.value(format);
    if (name == QStringLiteral("text")) {
        query.format = history::TopFormat::Text;
    } else if (name == QStringLiteral("csv")) {
        query.format = history::TopFormat::Csv;
    } else if (name == QStringLiteral("json")) {
        query.format = history::TopFormat::Json;
    } else {
        return usageError(QStringLiteral("unknown format '%1' (text, csv or json).").arg(name));
    }
    const auto file = history::defaultHistoryFile();
    if (file.empty()) {
        std::fprintf(stderr, "telvix: no place for the history: HOME is not set\n");
        return 1;
    }
    const auto outcome = history::topCommand(file, query, now);
    if (outcome.exitCode != 0) {
        std::fprintf(stderr, "telvix: %s\n", outcome.error.c_str());
        return outcome.exitCode;
    }
    print(stdout, outcome.out);
    return std::fflush(stdout) == 0 ? 0 : 1;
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
        if (command == QStringLiteral("history")) {
            return runHistory(rest);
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
