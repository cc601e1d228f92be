/*
 * Supplies the steps that the command runners have in common. Arguments become text through
 * argumentText, Parser::parse checks them, and usageError turns a failure into a message, the
 * usage and an exit code. The same usage text goes to standard output when help was asked for and
 * to standard error after a mistake.
 */
#include "app/command_parser.h"

#include "app/argument_bytes.h"

namespace telvix::app {
namespace {

// Distinct from 1, which the commands return for work that failed, so scripts can tell the two
// apart.
constexpr int kUsageError = 2;

// Printed verbatim and not generated from the declared options, so the two must be changed
// together. The text starts right after the opening parenthesis to avoid a blank first line.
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

}  // namespace

void print(std::FILE* stream, std::string_view text) {
    // Writes by length, as a string_view need not end in a zero byte.
    std::fwrite(text.data(), 1, text.size(), stream);
}

int usageError(const QString& why) {
    // The reason may quote an argument; converting it this way prints the bytes the user typed
    // even if they are not UTF-8.
    const std::string line = argumentBytes(why);
    std::fprintf(stderr, "telvix: %s\n", line.c_str());
    print(stderr, kUsage);
    return kUsageError;
}

int printHelp() {
    print(stdout, kUsage);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Reads argv directly, so it works before any Qt application object exists.
QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << argumentText(argv[i]);
    }
    return list;
}

std::optional<int> Parser::parse(const QStringList& args) {
    // QCommandLineParser::parse reports failure to the caller, where process would print a message
    // and exit by itself.
    if (!parser.parse(args)) {
        return usageError(parser.errorText());
    }
    // Callers have already removed the command words, so anything left is a mistake. "telvix
    // profile extra" names 'extra' and returns 2; of several strays only the first is named.
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    }
    return std::nullopt;
}

}  // namespace telvix::app
