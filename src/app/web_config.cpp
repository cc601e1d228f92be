/*
 * Reads a small subset of YAML into a WebConfig: the certificate and key files for TLS, and users
 * with their bcrypt hashes. Data passes through three stages: keyLines cuts the text into key
 * lines, mapping nests these by indentation into Nodes, and tlsSection and usersSection check what
 * a section holds. The first error ends the parse and travels up through std::expected, gaining
 * its line number on the way and the file's name in loadWebConfig. Lists, block text and unknown
 * keys are refused instead of skipped, so a setting is not silently lost.
 */
#include "app/web_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace telvix::app {
namespace {

// The message for larger files in loadWebConfig names this limit in words; change both together.
constexpr off_t kMaxFileBytes = 64 * 1024;

// One "key: value" or "key:" line.
struct Line {
    // Counted from 1 with blank and comment lines included, so it matches what an editor shows.
    int number = 0;
    std::size_t indent = 0;
    std::string key;
    std::optional<std::string> value;  // none: a nested mapping or nothing follows
};

// A value: a scalar, or a mapping of keys in file order (neither: left empty).
struct Node {
    int line = 0;
    // "key:" leaves this unset, while "key: ''" sets it to an empty string; fileName refuses both.
    std::optional<std::string> scalar;
    std::vector<std::pair<std::string, Node>> mapping;
};

using Parsed = std::expected<Node, common::Error>;

common::Error lineError(int number, std::string_view message) {
    return {"line " + std::to_string(number) + ": " + std::string(message)};
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// What may follow a value: white space, then nothing or a comment.
bool onlyComment(std::string_view rest) {
    const auto first = rest.find_first_not_of(" \t");
    // A '#' starts a comment only after white space: after a closing quote, " # note" passes and
    // "#note" does not.
    return first == std::string_view::npos || (first > 0 && rest[first] == '#');
}

// A quoted scalar at the start of text; sets rest to what follows its closing quote.
std::expected<std::string, std::string> quoted(std::string_view text, std::string_view& rest) {
    const char quote = text.front();
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // Inside single quotes a doubled quote stands for one, so 'it''s' gives it's. This must be
        // tested before the closing quote, which is the same character.
        if (c == quote && quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            value += '\'';
            ++i;
        } else if (c == quote) {
            // rest is set on success only, so callers look at the result before they use it.
            rest = text.substr(i + 1);
            return value;
        } else if (c == '\\' && quote == '"') {
            if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\')) {
                return std::unexpected("only \\\" and \\\\ are read as escapes in double quotes");
            }
            // Steps over the escaped character as well, so that \" does not end the text on the
            // next round.
            value += text[++i];
        } else {
            value += c;
        }
    }
    return std::unexpected("the quoted text does not end on its line");
}

// A scalar that ends at the line's end or at a comment.
std::expected<std::string, std::string> scalar(std::string_view text) {
    // text must not be empty; keyLine passes it from the first character that is not white space.
    if (text.front() == '"' || text.front() == '\'') {
        std::string_view rest;
        auto value = quoted(text, rest);
        if (value && !onlyComment(rest)) {
            return std::unexpected("only a comment may follow the closing quote");
        }
        return value;
    }
    // These characters have a meaning of their own in YAML at the start of a value. The test is
    // stricter than YAML: -5 must be quoted here too.
    if (std::string_view("[]{},&*!|>%@`-?").find(text.front()) != std::string_view::npos) {
        return std::unexpected("a value starting with '" + std::string(1, text.front()) +
                               "' is not read here; quote it");
    }
    // Only a '#' after white space cuts the value: "a#b" stays whole and "a #b" becomes "a".
    // Starting at 1 is enough, since keyLine has already taken a leading '#' for a comment.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '#' && isSpace(text[i - 1])) {
            text = text.substr(0, i);
            break;
        }
    }
    text = trimmedRight(text);
    // "key: a: b" would be ambiguous and is refused, while a colon inside a word, as in "a:b", is
    // kept.
    if (text.find(": ") != std::string_view::npos || text.ends_with(':')) {
        return std::unexpected("a value may not hold \": \"; quote it");
    }
    return std::string(text);
}

// A key line, without its indentation.
std::expected<Line, std::string> keyLine(std::string_view text) {
    Line line;
    std::string_view rest;
    if (text.front() == '"' || text.front() == '\'') {
        auto key = quoted(text, rest);
        if (!key) {
            return std::unexpected(key.error());
        }
        line.key = std::move(*key);
        if (!rest.starts_with(':')) {
            return std::unexpected("a key is followed by ':'");
        }
        rest.remove_prefix(1);
    } else {
        if (text.starts_with("- ") || text == "-") {
            return std::unexpected("lists are not read here");
        }
        std::size_t colon = 0;
        // Passes over colons with text right behind them, as only one before white space or the
        // line's end closes a key: "a:b: c" gives the key "a:b" and the value "c".
        while ((colon = text.find(':', colon)) != std::string_view::npos &&
               colon + 1 < text.size() && !isSpace(text[colon + 1])) {
            ++colon;
        }
        if (colon == std::string_view::npos) {
            return std::unexpected("expected \"key: value\"");
        }
        // White space before the colon is dropped, so "key : x" and "key: x" name the same key.
        line.key = std::string(trimmedRight(text.substr(0, colon)));
        rest = text.substr(colon + 1);
        if (line.key.empty() || line.key.front() == '#') {
            return std::unexpected("expected \"key: value\"");
        }
    }
    // Leaves value unset for "key:" and "key: # note" alike, which lets mapping accept deeper
    // lines below. It also ensures that rest holds something from here on.
    if (onlyComment(rest)) {
        return line;
    }
    // This can only fail after a quoted key, as in "a":b with its quotes; the search for an
    // unquoted key's colon has already seen to the space.
    if (!isSpace(rest.front())) {
        return std::unexpected("a key's ':' is followed by a space");
    }
    auto value = scalar(rest.substr(rest.find_first_not_of(" \t")));
    if (!value) {
        return std::unexpected(value.error());
    }
    line.value = std::move(*value);
    return line;
}

std::expected<std::vector<Line>, common::Error> keyLines(std::string_view text) {
    // Left in place, these three bytes would become part of the first key, which would then match
    // no known section.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // a byte order mark, as some editors write
    }
    std::vector<Line> lines;
    int number = 0;
    bool content = false;
    while (!text.empty()) {
        ++number;
        // Without a final newline, end is npos: substr then takes all that is left, and text
        // becomes empty, which ends the loop.
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Files with Windows line ends are read too; the '\r' would otherwise end up in the
        // values.
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
        }
        const auto indent = raw.find_first_not_of(' ');
        if (indent == std::string_view::npos || raw[indent] == '#') {
            continue;
        }
        // The search above stops at a tab, so a line of nothing but tabs is refused as well, while
        // one of nothing but spaces is skipped.
        if (raw[indent] == '\t') {
            return std::unexpected(lineError(number, "indent with spaces, not tabs"));
        }
        const std::string_view body = trimmedRight(raw.substr(indent));
        // The document marker counts once and only before the first key. A later "---" goes to
        // keyLine, which refuses it for want of a colon.
        if (!content && indent == 0 && body == "---") {
            content = true;
            continue;
        }
        content = true;
        auto line = keyLine(body);
        if (!line) {
            return std::unexpected(lineError(number, line.error()));
        }
        line->number = number;
        line->indent = indent;
        lines.push_back(std::move(*line));
    }
    return lines;
}

// The mapping of the lines from next on that share its first line's indentation.
std::expected<std::vector<std::pair<std::string, Node>>, common::Error> mapping(
    const std::vector<Line>& lines, std::size_t& next) {
    // Needs next to be a valid index. next is shared with the nested calls, so each goes on where
    // the last one stopped: with indentations 0, 2, 2, 0 the outer call takes the first line, the
    // inner call the next two, and the outer call the last.
    const std::size_t indent = lines[next].indent;
    std::vector<std::pair<std::string, Node>> entries;
    while (next < lines.size() && lines[next].indent == indent) {
        const Line& line = lines[next++];
        // A repeated key is an error, so neither of its two values wins unnoticed. The comparison
        // is made after unquoting: "a" in quotes and a without them are the same key.
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const auto& entry) { return entry.first == line.key; })) {
            return std::unexpected(lineError(line.number, line.key + " is given twice"));
        }
        Node node{.line = line.number, .scalar = line.value, .mapping = {}};
        // Deeper lines belong to the key just read, which must not have a value of its own.
        if (next < lines.size() && lines[next].indent > indent) {
            if (line.value) {
                return std::unexpected(
                    lineError(lines[next].number, line.key + " already has a value"));
            }
            auto nested = mapping(lines, next);
            if (!nested) {
                return std::unexpected(nested.error());
            }
            node.mapping = std::move(*nested);
        }
        entries.emplace_back(line.key, std::move(node));
    }
    // Catches a step back to a depth that was never opened: with indentations 0, 4, 2 the inner
    // call ends at the third line, and 2 is neither the outer call's 0 nor a depth of its own.
    if (next < lines.size() && lines[next].indent > indent) {
        return std::unexpected(
            lineError(lines[next].number, "the indentation matches no key above"));
    }
    return entries;
}

std::expected<std::filesystem::path, common::Error> fileName(
    const std::string& section, const std::pair<std::string, Node>& entry,
    const std::filesystem::path& folder) {
    const auto& [key, node] = entry;
    if (!node.scalar || node.scalar->empty()) {
        return std::unexpected(lineError(node.line, section + ": " + key + " wants a file name"));
    }
    // operator/ keeps an absolute name as it is and puts folder before a relative one: with the
    // folder /etc/app, "cert.pem" becomes /etc/app/cert.pem.
    return folder / *node.scalar;
}

std::expected<WebConfig::Tls, common::Error> tlsSection(const Node& node,
                                                        const std::filesystem::path& folder) {
    constexpr std::string_view kSection = "tls_server_config";
    std::optional<std::filesystem::path> cert;
    std::optional<std::filesystem::path> key;
    for (const auto& entry : node.mapping) {
        // Points at the variable the key fills, so both keys share the checks below; null marks a
        // key that is not known.
        std::optional<std::filesystem::path>* target = entry.first == "cert_file"  ? &cert
                                                       : entry.first == "key_file" ? &key
                                                                                   : nullptr;
        if (!target) {
            return std::unexpected(lineError(
                entry.second.line, std::string(kSection) + ": " + entry.first +
                                       " is not supported (only cert_file and key_file)"));
        }
        auto path = fileName(std::string(kSection), entry, folder);
        if (!path) {
            return std::unexpected(path.error());
        }
        *target = std::move(*path);
    }
    // Tested after the loop, so the two keys may come in either order. An empty section, a plain
    // value and a lone cert_file or key_file all end here.
    if (node.scalar || !cert || !key) {
        return std::unexpected(
            lineError(node.line, std::string(kSection) + " needs cert_file and key_file"));
    }
    return WebConfig::Tls{.certFile = *cert, .keyFile = *key};
}

// The forms crypt(3) reads as bcrypt: $2a$, $2b$ or $2y$, a two-digit cost and 53 characters
// of salt and hash.
bool isBcrypt(std::string_view hash) {
    // 4 + 2 + 1 + 53 = 60. The length is tested first, so the indexes below stay within the text.
    return hash.size() == 60 &&
           (hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$")) &&
           std::isdigit(static_cast<unsigned char>(hash[4])) &&
           std::isdigit(static_cast<unsigned char>(hash[5])) && hash[6] == '$';
}

std::expected<std::vector<std::pair<std::string, std::string>>, common::Error> usersSection(
    const Node& node) {
    // A section with nothing under it passes this test and gives an empty list of users.
    if (node.scalar) {
        return std::unexpected(
            lineError(node.line, "basic_auth_users wants \"user: bcrypt hash\" lines"));
    }
    std::vector<std::pair<std::string, std::string>> users;
    for (const auto& [name, hash] : node.mapping) {
        if (!hash.scalar || !isBcrypt(*hash.scalar)) {
            return std::unexpected(lineError(
                hash.line, "basic_auth_users: the password of " + name + " is not a bcrypt hash"));
        }
        // HTTP Basic authentication sends "user:password" and splits at the first ':', so such a
        // name could never match. A quoted key, or one like "a:b", can bring a colon this far.
        if (name.find(':') != std::string::npos) {
            return std::unexpected(
                lineError(hash.line, "basic_auth_users: a user name cannot hold ':'"));
        }
        users.emplace_back(name, *hash.scalar);
    }
    return users;
}

}  // namespace

std::expected<WebConfig, common::Error> parseWebConfig(std::string_view text,
                                                       const std::filesystem::path& folder) {
    const auto lines = keyLines(text);
    if (!lines) {
        return std::unexpected(lines.error());
    }
    WebConfig config;
    // An empty text, or one of comments alone, gives the default WebConfig. The return also keeps
    // front() and mapping from an empty list.
    if (lines->empty()) {
        return config;
    }
    // mapping takes its depth from the first line, so without this test a file indented as a whole
    // would be accepted.
    if (lines->front().indent != 0) {
        return std::unexpected(lineError(lines->front().number, "the first key is not indented"));
    }
    std::size_t next = 0;
    const auto root = mapping(*lines, next);
    if (!root) {
        return std::unexpected(root.error());
    }
    if (next < lines->size()) {
        return std::unexpected(
            lineError((*lines)[next].number, "the indentation matches no key above"));
    }
    // The sections may come in any order and each may be left out; mapping has already refused a
    // second one of the same name.
    for (const auto& [key, node] : *root) {
        if (key == "tls_server_config") {
            auto tls = tlsSection(node, folder);
            if (!tls) {
                return std::unexpected(tls.error());
            }
            config.tls = std::move(*tls);
        } else if (key == "basic_auth_users") {
            auto users = usersSection(node);
            if (!users) {
                return std::unexpected(users.error());
            }
            config.users = std::move(*users);
        } else {
            return std::unexpected(
                lineError(node.line,
                          key + " is not supported (only tls_server_config and basic_auth_users)"));
        }
    }
    return config;
}

std::expected<WebConfig, common::Error> loadWebConfig(const std::filesystem::path& file) {
    const auto failed = [&](std::string_view why) {
        return std::unexpected(common::Error{file.string() + ": " + std::string(why)});
    };
    // Never blocks on a FIFO: anything but a regular file is refused before it is read.
    const common::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        return failed(std::strerror(errno));
    }
    // Asked of the open descriptor and not of the path, so type and size belong to the very file
    // that is read.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return failed(std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return failed("not a regular file");
    }
    if (status.st_size > kMaxFileBytes) {
        return failed("larger than 64 KiB");
    }
    // The size seen by fstat bounds the read: bytes added later are not read, and a file that
    // shrank ends the loop early with n == 0.
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes left at the end when the file turned out shorter than fstat said.
    text.resize(done);
    // Relative certificate and key names count from the file's own folder, not from the working
    // directory.
    auto config = parseWebConfig(text, file.parent_path());
    if (!config) {
        return failed(config.error().message);
    }
    return config;
}

}  // namespace telvix::app
