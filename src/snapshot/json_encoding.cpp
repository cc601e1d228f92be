/*
 * Encodes profile maps as JSON, either indented by two spaces a level or compact, and escapes
 * strings so that the result can also stand in HTML text. appendIndented and appendCompact each
 * walk a map and pass its values to a helper, which calls back into them for nested maps, so the
 * recursion is as deep as the data. Keys and strings alike go through appendString. Everything is
 * appended to the caller's string, with members in the map's own order.
 */
#include "snapshot/json_encoding.h"

#include <array>
#include <type_traits>
#include <variant>

#include "common/utf8.h"

namespace telvix::snapshot::json {
namespace {

// ASCII bytes written as an escape: the controls, the quote, the backslash and <, > and &.
constexpr std::array<bool, 0x80> kEscaped = [] {
    std::array<bool, 0x80> table{};
    for (int b = 0; b < 0x20; ++b) {
        table[b] = true;
    }
    for (const char c : {'"', '\\', '<', '>', '&'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
    }
}

// depth is the level of the line that holds the opening bracket. Items go one level deeper, and
// the closing bracket returns to depth.
void appendIndentedList(std::string& out, const ProfileList& list, int depth) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    // The first item gets a line break alone and later ones a comma before it, so no comma trails
    // the last item.
    const char* separator = "\n";
    for (const std::string& item : list) {
        out += separator;
        separator = ",\n";
        appendIndent(out, depth + 1);
        appendString(out, item);
    }
    out += '\n';
    appendIndent(out, depth);
    out += ']';
}

void appendIndentedValue(std::string& out, const ProfileValue& value, int depth) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                appendString(out, v);
            } else if constexpr (std::is_same_v<T, ProfileList>) {
                appendIndentedList(out, v, depth);
            } else {
                // Whatever is neither a string nor a list ends up here, so a new alternative must
                // be accepted by appendIndented or get a branch of its own.
                appendIndented(out, v, depth);
            }
        },
        value.value);
}

void appendCompactValue(std::string& out, const ProfileValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                appendString(out, v);
            } else if constexpr (std::is_same_v<T, ProfileList>) {
                out += '[';
                // Starts empty and becomes a comma after the first item, so an empty list comes
                // out as [] without a special case.
                const char* separator = "";
                for (const std::string& item : v) {
                    out += separator;
                    separator = ",";
                    appendString(out, item);
                }
                out += ']';
            } else {
                appendCompact(out, v);
            }
        },
        value.value);
}

}  // namespace

// Copies unchanged stretches whole, with plainFrom marking the first byte not yet written. For a,
// line feed, b, the line feed at index 1 sends out "a", adds its escape and sets plainFrom to 2;
// the append after the loop writes "b".
void appendString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plainFrom = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        // The range test must come before the lookup, because kEscaped has entries only for bytes
        // below 0x80.
        if (byte < 0x80) {
            if (!kEscaped[byte]) {
                ++pos;
                continue;
            }
            out.append(text, plainFrom, pos - plainFrom);
            appendEscape(out, byte);
            plainFrom = ++pos;
            continue;
        }
        const common::DecodedRune rune = common::decodeRune(text.substr(pos));
        // U+2028 and U+2029 are legal inside JSON strings but end a line in older JavaScript, so
        // they are escaped although they decode properly.
        if (rune.valid && rune.rune != 0x2028 && rune.rune != 0x2029) {
            pos += rune.width;
            continue;
        }
        out.append(text, plainFrom, pos - plainFrom);
        out += !rune.valid ? "\\ufffd" : rune.rune == 0x2028 ? "\\u2028" : "\\u2029";
        // pos moves first and plainFrom takes the new value, so the replaced bytes are not copied
        // again. The loop relies on width being at least 1, for invalid bytes too.
        plainFrom = pos += rune.width;
    }
    out.append(text, plainFrom, pos - plainFrom);
    out += '"';
}

void appendIndented(std::string& out, const ProfileMap& map, int depth) {
    if (map.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    const char* separator = "\n";
    for (const auto& [key, value] : map) {
        out += separator;
        separator = ",\n";
        appendIndent(out, depth + 1);
        appendString(out, key);
        out += ": ";
        // Passing depth + 1 lines up a nested map's closing brace with its key: at depth 0 the key
        // and that brace are both indented by two spaces.
        appendIndentedValue(out, value, depth + 1);
    }
    out += '\n';
    appendIndent(out, depth);
    out += '}';
}

void appendCompact(std::string& out, const ProfileMap& map) {
    out += '{';
    const char* separator = "";
    for (const auto& [key, value] : map) {
        out += separator;
        separator = ",";
        appendString(out, key);
        out += ':';
        appendCompactValue(out, value);
    }
    out += '}';
}

void appendIndent(std::string& out, int depth) {
    // depth must not be negative, since the cast would turn it into a huge count.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace telvix::snapshot::json
