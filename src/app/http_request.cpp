/*
 * Parses the head of a request without copying its text: method, target and fields are views into
 * the caller's bytes, which must outlive them. parseRequestHead takes lines off the front one by
 * one, checks each against the allowed characters and compares the message lengths at the end. It
 * keeps no state between calls, so after Incomplete the caller tries again from the start with
 * more bytes. The remaining functions answer questions about a parsed head, such as whether the
 * connection may stay open.
 */
#include "app/http_request.h"

#include <algorithm>
#include <optional>

namespace telvix::app {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// tchar of the field-name and method grammar.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII: the request target is sent percent-encoded.
bool isTarget(std::string_view text) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7f.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

// Field content: visible characters, space, tab and bytes of other encodings.
bool isFieldValue(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= ' ' && byte != 0x7f);
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b. Only ASCII letters are folded, whatever the locale.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits the next line off rest; nullopt when it has not ended yet. A CR anywhere else than
// before the LF is left in the line, where the checks on its characters refuse it.
std::optional<std::string_view> nextLine(std::string_view& rest) {
    // When there is no LF yet, rest is left untouched.
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// HTTP-version = "HTTP/" DIGIT "." DIGIT; other digits after "HTTP/" name a version we do not
// speak.
std::expected<int, HeadProblem> minorVersion(std::string_view version) {
    if (!version.starts_with("HTTP/")) {
        return std::unexpected(HeadProblem::Malformed);
    }
    version.remove_prefix(5);
    // "1.1" gives 1 and "1.0" gives 0. Of the rest, "2.0", "2" and "1.10" are unsupported
    // versions, while "1." and "x.1" are malformed.
    if (version.size() == 3 && version[0] == '1' && version[1] == '.' && isDigit(version[2])) {
        return version[2] - '0';
    }
    const auto dot = version.find('.');
    const auto major = version.substr(0, dot);
    const auto minor =
        dot == std::string_view::npos ? std::string_view("0") : version.substr(dot + 1);
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
    };
    if (digits(major) && digits(minor)) {
        return std::unexpected(HeadProblem::UnsupportedVersion);
    }
    return std::unexpected(HeadProblem::Malformed);
}

std::optional<std::pair<std::string_view, std::string_view>> parseField(std::string_view line) {
    const auto colon = line.find(':');
    // The name is not trimmed, so "Host : a" is refused for its space and a folded line for the
    // white space it starts with. Only the first colon splits: "Host: a:80" has the value "a:80".
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
        return std::nullopt;
    }
    const auto value = trimmed(line.substr(colon + 1));
    if (!isFieldValue(value)) {
        return std::nullopt;
    }
    return std::pair(line.substr(0, colon), value);
}

// Every Content-Length must be the same decimal number, and none may come with a
// Transfer-Encoding: a disagreement would let two parsers see different requests.
bool lengthsAgree(const RequestHead& head) {
    std::optional<std::string_view> length;
    bool transferEncoding = false;
    for (const auto& [name, value] : head.fields) {
        if (equalsIgnoringCase(name, "transfer-encoding")) {
            transferEncoding = true;
        } else if (equalsIgnoringCase(name, "content-length")) {
            // Eighteen digits always fit in a signed 64-bit integer.
            const bool decimal = !value.empty() && value.size() <= 18 &&
                                 std::all_of(value.begin(), value.end(), isDigit);
            // Lengths are compared as text, so "5" and "05" disagree and the head is refused.
            if (!decimal || (length && *length != value)) {
                return false;
            }
            length = value;
        }
    }
    return !(transferEncoding && length);
}

bool listHasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Without a comma, substr takes the whole rest of the list. "keep-alive, Close" holds the
        // token "close".
        if (equalsIgnoringCase(trimmed(list.substr(0, comma)), token)) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

}  // namespace

std::expected<RequestHead, HeadProblem> parseRequestHead(std::string_view bytes) {
    std::string_view rest = bytes;
    std::optional<std::string_view> line;
    // Leaves the first line that is not empty in line, or nullopt when the bytes run out before
    // one has ended.
    while ((line = nextLine(rest)) && line->empty()) {
    }
    if (!line) {
        return std::unexpected(HeadProblem::Incomplete);
    }
    RequestHead head;
    const std::string_view requestLine = *line;
    // Splitting at the first and last space leaves any extra space in the target, where isTarget
    // refuses it. A line with a single space, such as "GET /", has no version and is malformed.
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        return std::unexpected(HeadProblem::Malformed);
    }
    head.method = requestLine.substr(0, firstSpace);
    head.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const auto version = minorVersion(requestLine.substr(lastSpace + 1));
    // Checked before the version's error is returned, so a line that is wrong in both ways counts
    // as malformed, not as an unsupported version.
    if (!isToken(head.method) || !isTarget(head.target)) {
        return std::unexpected(HeadProblem::Malformed);
    }
    if (!version) {
        return std::unexpected(version.error());
    }
    head.minorVersion = *version;
    // Fields are checked as they come, so a bad one is reported even while the end of the head is
    // still to arrive.
    while ((line = nextLine(rest)) && !line->empty()) {
        const auto field = parseField(*line);
        if (!field) {
            return std::unexpected(HeadProblem::Malformed);
        }
        head.fields.push_back(*field);
    }
    if (!line) {
        return std::unexpected(HeadProblem::Incomplete);
    }
    if (!lengthsAgree(head)) {
        return std::unexpected(HeadProblem::Malformed);
    }
    // Counts skipped empty lines as well, since the caller removes this many bytes: "\r\nGET /
    // HTTP/1.1\r\n\r\n" gives 2 + 16 + 2 = 20. Bytes after the head are not counted.
    head.size = bytes.size() - rest.size();
    return head;
}

std::string fieldValue(const RequestHead& head, std::string_view name) {
    std::string joined;
    for (const auto& [fieldName, value] : head.fields) {
        if (equalsIgnoringCase(fieldName, name)) {
            if (!joined.empty()) {
                joined += ", ";
            }
            joined += value;
        }
    }
    return joined;
}

bool keepsAlive(const RequestHead& head) {
    const std::string connection = fieldValue(head, "connection");
    // "close" is looked for first, so it wins when both tokens are present.
    if (listHasToken(connection, "close")) {
        return false;
    }
    return head.minorVersion >= 1 || listHasToken(connection, "keep-alive");
}

bool hasBody(const RequestHead& head) {
    for (const auto& [name, value] : head.fields) {
        // A length of "0" or "000" means no body. In a head from parseRequestHead the value is
        // known to be all digits.
        if (equalsIgnoringCase(name, "transfer-encoding") ||
            (equalsIgnoringCase(name, "content-length") &&
             value.find_first_not_of('0') != std::string_view::npos)) {
            return true;
        }
    }
    return false;
}

std::string_view targetPath(std::string_view target) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (target.size() > scheme.size() &&
            equalsIgnoringCase(target.substr(0, scheme.size()), scheme)) {
            target.remove_prefix(scheme.size());
            const auto slash = target.find_first_of("/?");
            if (slash == std::string_view::npos || target[slash] == '?') {
                return "/";
            }
            target = target.substr(slash);
            break;
        }
    }
    return target.substr(0, target.find('?'));
}

}  // namespace telvix::app
