/*
 * Translates between command-line words and typed requests, in both directions. parseRequest picks
 * a parser by the first word and hands it the rest; the first check that fails ends the parse with
 * a message and no partial request. requestArguments turns a request back into words. Both
 * directions use the same row names and signal words, so a change to either spelling must hold for
 * both.
 */
#include "privileged/request.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace telvix::privileged {
namespace {

struct SignalWord {
    std::string_view word;
    process::Signal signal;
};

// Read by word when parsing and by signal when writing, so a signal needs its row here before a
// SignalRequest may carry it.
constexpr SignalWord signalWords[] = {
    {"TERM", process::Signal::Terminate},
    {"KILL", process::Signal::Kill},
    {"STOP", process::Signal::Stop},
    {"CONT", process::Signal::Continue},
};

// Plain decimal digits, with a minus sign only where allowed, and no leading zeros: one spelling
// per number, so nothing odd slips through a parse that is more lenient than it looks.
template <typename Number>
std::optional<Number> plainNumber(std::string_view text, bool negativeAllowed) {
    const std::string_view digits =
        negativeAllowed && text.starts_with('-') ? text.substr(1) : text;
    // The sign is set aside only for this check. A lone "-" leaves no digits and is refused, as
    // are "+5" and "007". The last test refuses "-0", where digits is "0" but text is longer,
    // since zero already has its spelling.
    if (digits.empty() ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) ||
        (digits.size() > 1 && digits.front() == '0') || (digits != text && digits == "0")) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large for Number: from_chars then reports an error, and the
    // text is refused rather than wrapped or clamped.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::expected<process::ProcessKey, std::string> processKey(std::string_view pid,
                                                           std::string_view start) {
    // Zero passes plainNumber but names no single process; kill(2), for one, takes it as the
    // caller's process group.
    const auto number = plainNumber<pid_t>(pid, false);
    if (!number || *number <= 0) {
        return std::unexpected("not a process ID: \"" + std::string(pid) + "\"");
    }
    const auto ticks = plainNumber<std::uint64_t>(start, false);
    if (!ticks) {
        return std::unexpected("not a start time: \"" + std::string(start) + "\"");
    }
    return process::ProcessKey{*number, *ticks};
}

std::expected<Request, std::string> profileRequest(std::span<const std::string> names) {
    if (names.empty()) {
        return std::unexpected("no profile row named");
    }
    ProfileRequest request;
    for (const std::string& name : names) {
        const auto& table = profile::commandTable();
        const auto row = std::ranges::find(table, name, &profile::Command::name);
        // An unknown name and a row that runs as the user get the same refusal, so the caller's
        // words can only select rows from the privileged part of the table.
        if (row == table.end() || !isPrivileged(*row)) {
            return std::unexpected("not a privileged profile row: \"" + name + "\"");
        }
        // Comparing addresses is enough, because each pointer leads into the one command table.
        // The request owns no rows and depends on that table staying in place.
        if (std::ranges::find(request.rows, &*row) != request.rows.end()) {
            return std::unexpected("profile row named twice: \"" + name + "\"");
        }
        request.rows.push_back(&*row);
    }
    return request;
}

std::expected<Request, std::string> processRequest(std::span<const std::string> args) {
    // The word "process" is already removed, so "process nice 812 5000 -5" arrives here as four
    // words, with the PID at index 1.
    if (args.size() != 4) {
        return std::unexpected(
            "a process request takes an action, a PID, a start time and a value");
    }
    // The key is checked before the action, so a bad PID is reported even when the action is
    // unknown too.
    auto key = processKey(args[1], args[2]);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    if (args[0] == "signal") {
        const auto word = std::ranges::find(signalWords, args[3], &SignalWord::word);
        if (word == std::end(signalWords)) {
            return std::unexpected("not a signal this helper sends: \"" + args[3] + "\"");
        }
        return SignalRequest{*key, word->signal};
    }
    if (args[0] == "nice") {
        // The only number that may carry a minus sign: "-20" is accepted, "-21" fails the range
        // test and "-05" fails as a spelling.
        const auto nice = plainNumber<int>(args[3], true);
        if (!nice || *nice < minNice || *nice > maxNice) {
            return std::unexpected("not a nice value from -20 to 19: \"" + args[3] + "\"");
        }
        return NiceRequest{*key, *nice};
    }
    return std::unexpected("not a process action: \"" + args[0] + "\"");
}

}  // namespace

bool isPrivileged(const profile::Command& command) {
    return !command.raw;
}

std::expected<Request, std::string> parseRequest(std::span<const std::string> args) {
    if (args.empty()) {
        return std::unexpected("no request");
    }
    if (args[0] == "profile") {
        return profileRequest(args.subspan(1));
    }
    if (args[0] == "process") {
        return processRequest(args.subspan(1));
    }
    return std::unexpected("not a request: \"" + args[0] + "\"");
}

std::vector<std::string> requestArguments(const Request& request) {
    // std::visit picks the overload for the alternative held, so a new kind of request does not
    // compile until it has one here.
    struct Spell {
        std::vector<std::string> operator()(const ProfileRequest& r) const {
            std::vector<std::string> args{"profile"};
            for (const profile::Command* row : r.rows) {
                args.emplace_back(row->name);
            }
            return args;
        }
        std::vector<std::string> operator()(const SignalRequest& r) const {
            const auto word = std::ranges::find(signalWords, r.signal, &SignalWord::signal);
            return {"process", "signal", std::to_string(r.key.pid),
                    std::to_string(r.key.startTicks), std::string(word->word)};
        }
        std::vector<std::string> operator()(const NiceRequest& r) const {
            return {"process", "nice", std::to_string(r.key.pid), std::to_string(r.key.startTicks),
                    std::to_string(r.nice)};
        }
    };
    return std::visit(Spell{}, request);
}

}  // namespace telvix::privileged
