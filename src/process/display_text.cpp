#include "process/display_text.h"

#include "common/utf8.h"

namespace telvix::process {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, unsigned value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHexDigits[(value >> shift) & 0xF];
    }
}

bool isReordering(char32_t rune) {
    return (rune >= 0x202A && rune <= 0x202E) || (rune >= 0x2066 && rune <= 0x2069) ||
           rune == 0x200E || rune == 0x200F || rune == 0x061C;
}

// A single line escapes its line breaks and tabs, and its backslashes so that an escape reads
// back unambiguously; text of many lines keeps all three as they are.
std::string escaped(std::string_view bytes, bool manyLines) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto decoded = common::decodeRune(bytes);
        const auto piece = bytes.substr(0, decoded.width);
        bytes.remove_prefix(decoded.width);
        if (!decoded.valid) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(piece[0]), 2);
            continue;
        }
        if (manyLines &&
            (decoded.rune == U'\n' || decoded.rune == U'\t' || decoded.rune == U'\\')) {
            out += piece;
            continue;
        }
        switch (decoded.rune) {
            case U'\\':
                out += "\\\\";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            default:
                break;
        }
        if (decoded.rune < 0x20 || decoded.rune == 0x7F) {
            out += "\\x";
            appendHex(out, decoded.rune, 2);
        } else if ((decoded.rune >= 0x80 && decoded.rune < 0xA0) || isReordering(decoded.rune)) {
            out += "\\u";
            appendHex(out, decoded.rune, 4);
        } else {
            out += piece;
        }
    }
    return out;
}

}  // namespace

std::string escapeForDisplay(std::string_view bytes) {
    return escaped(bytes, false);
}

std::string escapeForTerminal(std::string_view text) {
    return escaped(text, true);
}

std::string_view leadingCharacters(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // Steps back over at most three continuation bytes to the lead byte they follow; when that
    // lead byte's sequence does not fit, it is left out too.
    std::size_t end = maxBytes;
    while (end > 0 && maxBytes - end < 3 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace telvix::process
