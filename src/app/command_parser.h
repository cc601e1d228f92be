#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string_view>

// What the commands' parsers share: the usage text, wrong usage, the arguments as text.
namespace telvix::app {

void print(std::FILE* stream, std::string_view text);
// Says why and prints the usage on standard error; returns the exit code of wrong usage, 2.
int usageError(const QString& why);
int printHelp();
QStringList arguments(int argc, char** argv);

// A parser of one command's options; --help belongs to every command.
struct Parser {
    QCommandLineParser parser;
    const QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};

    Parser() { parser.addOption(help); }

    // The usage error's exit code when args do not parse or hold stray arguments.
    std::optional<int> parse(const QStringList& args);
};

}  // namespace telvix::app
