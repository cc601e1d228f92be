/*
 * Turns the argument list into a single call and its exit code. A first argument without a leading
 * dash selects a command, whose runner declares its options in a Parser of its own, stops on a
 * parse error, answers help, and checks the values before any work begins. Without a command, the
 * remaining options describe the window. The serve command is handed on with the original
 * arguments, unparsed.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <chrono>
#include <cstdio>

#include "app/argument_bytes.h"
#include "app/command_parser.h"
#include "app/headless_commands.h"
#include "common/app_info.h"
#include "history/history_file.h"
#include "history/top_command.h"

namespace telvix::app {
namespace {

int runProfile(const QStringList& args) {
    Parser p;
    const QCommandLineOption sudo(QStringLiteral("sudo"));
    const QCommandLineOption security(QStringLiteral("security"));
    p.parser.addOptions({sudo, security});
    // A value here means parsing failed and the usage has already been printed, so it is returned
    // before any option is read.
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
    // The description is left empty because help comes from the fixed usage text; a new option has
    // to be added there too.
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
    // Yields "json" when the option is absent, so the default passes through the same checks as a
    // given value.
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
    // Staying empty selects standard output. A given name is turned back into its original bytes,
    // so a file name that is not UTF-8 still reaches the file system unchanged.
    std::optional<std::string> path;
    if (p.parser.isSet(output)) {
        path = argumentBytes(p.parser.value(output));
    }
    return snapshotCommand(chosen, path);
}

int runHistory(const QStringList& args) {
    // The word top must directly follow history: "telvix history --by io top" is refused, and so
    // is "telvix history --help", with the usage on standard error and code 2.
    if (args.size() < 2 || args[1] != QStringLiteral("top")) {
        return usageError(QStringLiteral("history wants the command top."));
    }
    QStringList rest = args;
    // Parser::parse rejects positional arguments, so top has to go first: [telvix, top, --by, io]
    // becomes [telvix, --by, io].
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
    // Read once and used both for interpreting --at and for the query itself, so the two cannot
    // disagree when a minute turns over in between.
    const auto now = std::chrono::system_clock::now();
    history::TopQuery query;
    if (p.parser.isSet(at) && p.parser.isSet(range)) {
        return usageError(QStringLiteral("--at and --range exclude each other."));
    }
    if (p.parser.isSet(at)) {
        query.at = history::parseTopTime(argumentBytes(p.parser.value(at)), now);
        // An empty result means the text was not understood. Without this check the query would
        // look as if --at had never been given.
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
    // Looked up after all options are checked, so wrong usage is reported with code 2 even where
    // HOME is not set.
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
    // Buffered output may fail only when it is flushed, for example on a full disk; checking here
    // turns that into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// argc stays a reference and argv is passed on untouched, since both callbacks take the command
// line in that form.
int runCommandLine(int& argc, char** argv, WindowMain runWindow, ServeMain runServe) {
    const QStringList args = arguments(argc, argv);
    // With no arguments at all the list holds just the program name, and control falls through to
    // the window. An empty first argument does not start with a dash, so it is reported as an
    // unknown command.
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
            // Receives the full original command line, so the word serve is still in it, unlike
            // the lists given to the other runners.
            return runServe(argc, argv);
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
    // Only the options declared here and help are known, so Qt's own, such as -platform, end as
    // usage errors before the window code sees them.
    if (const auto error = p.parse(args)) {
        return *error;
    }
    if (p.parser.isSet(p.help)) {
        return printHelp();
    }
    // Help is tested before the version, so help wins when both are given; either one keeps the
    // window from opening, even with --start.
    if (p.parser.isSet(version)) {
        std::printf("telvix %s\n", AppVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return runWindow(argc, argv, WindowOptions{.startMonitoring = p.parser.isSet(start)});
}

}  // namespace telvix::app
