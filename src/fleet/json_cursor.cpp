/*
 * Reads JSON by moving one position forward through the text, checking the grammar as it goes.
 * Containers are entered and stepped through by the caller, with m_first as the stack that knows
 * whether a comma is due; scalars are decoded where they stand. Errors go through fail(), whose
 * flag makes later reads fail too. Since the end of a container and an error both end a loop over
 * it, a reader has to check failed() after the loop.
 */
#include "fleet/json_cursor.h"

#include <charconv>

#include "common/utf8.h"

namespace telvix::fleet {

// Answers false so that a caller can mark the cursor failed and return in one statement.
bool JsonCursor::fail() {
    m_failed = true;
    return false;
}

void JsonCursor::skipSpace() {
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return;
        }
        ++m_pos;
    }
}

// Looks at the first byte only and consumes nothing but white space: "txt" is announced as True,
// and literal() is what rejects it. An Invalid answer does not itself fail the cursor.
JsonCursor::Kind JsonCursor::peek() {
    if (m_failed) {
        return Kind::Invalid;
    }
    skipSpace();
    if (m_pos == m_text.size()) {
        return Kind::Invalid;
    }
    switch (m_text[m_pos]) {
        case '{':
            return Kind::Object;
        case '[':
            return Kind::Array;
        case '"':
            return Kind::String;
        case 't':
            return Kind::True;
        case 'f':
            return Kind::False;
        case 'n':
            return Kind::Null;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return Kind::Number;
        default:
            return Kind::Invalid;
    }
}

// A mismatch is no failure here, because more() uses this to try for a bracket before it asks for
// a comma.
bool JsonCursor::consume(char c) {
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
        ++m_pos;
        return true;
    }
    return false;
}

// Skips no white space itself; skip() calls it right after peek(), which has.
bool JsonCursor::literal(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) {
        return fail();
    }
    m_pos += word.size();
    return true;
}

// The depth is checked before the push, so 64 containers may be open and the 65th fails.
bool JsonCursor::enter(char open) {
    if (m_failed || m_first.size() == kMaxDepth || !consume(open)) {
        return fail();
    }
    m_first.push_back(true);
    return true;
}

// For "[1,2]" the first call finds no bracket and needs no comma, the second takes the comma, and
// the third takes the bracket, pops the level and answers false. In "[1,]" the comma is accepted
// and true returned; reading the value then fails on the bracket.
bool JsonCursor::more(char close) {
    if (m_failed || m_first.empty()) {
        return fail();
    }
    if (consume(close)) {
        m_first.pop_back();
        return false;
    }
    if (!m_first.back() && !consume(',')) {
        return fail();
    }
    m_first.back() = false;
    return true;
}

bool JsonCursor::beginObject() {
    return enter('{');
}

// A key that occurs twice in an object is returned both times; what that means is up to the
// reader.
std::optional<std::string> JsonCursor::nextKey() {
    if (!more('}')) {
        return std::nullopt;
    }
    auto key = string();
    if (!key || !consume(':')) {
        fail();
        return std::nullopt;
    }
    return key;
}

bool JsonCursor::beginArray() {
    return enter('[');
}

bool JsonCursor::nextElement() {
    return more(']');
}

bool JsonCursor::readHex(char32_t& out) {
    if (m_text.size() - m_pos < 4) {
        return fail();
    }
    unsigned value = 0;
    const char* begin = m_text.data() + m_pos;
    // from_chars() stops at the first byte that is no hex digit, so "12G4" ends early and is
    // caught by the check on end. It takes neither a sign nor a "0x" prefix here.
    const auto [end, error] = std::from_chars(begin, begin + 4, value, 16);
    if (error != std::errc() || end != begin + 4) {
        return fail();
    }
    m_pos += 4;
    out = value;
    return true;
}

std::optional<std::string> JsonCursor::string() {
    if (m_failed || !consume('"')) {
        fail();
        return std::nullopt;
    }
    std::string out;
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos++];
        if (c == '"') {
            return out;
        }
        // JSON wants control characters escaped. The cast matters where char is signed: bytes of
        // UTF-8 from 0x80 up would be negative and count as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20) {
            break;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (m_pos == m_text.size()) {
            break;
        }
        const char e = m_text[m_pos++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                continue;
            case 'b':
                out += '\b';
                continue;
            case 'f':
                out += '\f';
                continue;
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case 'u':
                // Leaves only the switch and goes on to the hex digits below; the other valid
                // escapes continue with the next byte of the string.
                break;
            default:
                fail();
                return std::nullopt;
        }
        char32_t unit = 0;
        if (!readHex(unit)) {
            return std::nullopt;
        }
        // A surrogate pair spells one character; a lone half stands for what cannot be read.
        char32_t rune = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && m_text.substr(m_pos, 2) == "\\u") {
            m_pos += 2;
            char32_t low = 0;
            if (!readHex(low)) {
                return std::nullopt;
            }
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. If
            // the second escape is no low half, the two together become one kInvalidRune.
            rune = low >= 0xDC00 && low < 0xE000
                       ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)
                       : common::kInvalidRune;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            rune = common::kInvalidRune;
        }
        common::appendRune(out, rune);
    }
    // Reached when the text ends before the closing quote, or on a raw control byte.
    fail();
    return std::nullopt;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonCursor::skipNumber() {
    const auto digits = [this] {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            ++m_pos;
        }
        return m_pos > start;
    };
    const auto at = [this](char c) { return m_pos < m_text.size() && m_text[m_pos] == c; };
    if (at('-')) {
        ++m_pos;
    }
    // A leading zero stands alone: of "012" only the "0" is taken, and the "12" left over fails as
    // the next thing read.
    if (at('0')) {
        ++m_pos;
    } else if (!digits()) {
        return fail();
    }
    if (at('.')) {
        ++m_pos;
        if (!digits()) {
            return fail();
        }
    }
    if (at('e') || at('E')) {
        ++m_pos;
        if (at('+') || at('-')) {
            ++m_pos;
        }
        if (!digits()) {
            return fail();
        }
    }
    return true;
}

std::optional<double> JsonCursor::number() {
    if (peek() != Kind::Number) {
        fail();
        return std::nullopt;
    }
    // peek() has skipped the white space, so this is the number's first byte. skipNumber() applies
    // JSON's grammar first because from_chars() is looser and would take "1." or "012"; the
    // conversion then has to end at the same byte.
    const std::size_t start = m_pos;
    if (!skipNumber()) {
        return std::nullopt;
    }
    double value = 0;
    const char* begin = m_text.data() + start;
    const char* end = m_text.data() + m_pos;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range && stop == end) {
        return std::nullopt;  // JSON still, only no double: the answer's shape is what fails
    }
    if (error != std::errc() || stop != end) {
        fail();
        return std::nullopt;
    }
    return value;
}

// Calls itself for nested values; enter() refuses to go beyond kMaxDepth, which bounds the
// recursion as well. Strings are decoded even though the result is dropped, so a bad escape in a
// skipped value still fails the cursor.
bool JsonCursor::skip() {
    switch (peek()) {
        case Kind::Object: {
            if (!beginObject()) {
                return false;
            }
            while (nextKey()) {
                if (!skip()) {
                    return false;
                }
            }
            // nextKey() answers none at the closing brace and on an error alike; the flag tells
            // them apart.
            return !m_failed;
        }
        case Kind::Array: {
            if (!beginArray()) {
                return false;
            }
            while (nextElement()) {
                if (!skip()) {
                    return false;
                }
            }
            return !m_failed;
        }
        case Kind::String:
            return string().has_value();
        case Kind::Number:
            return skipNumber();
        case Kind::True:
            return literal("true");
        case Kind::False:
            return literal("false");
        case Kind::Null:
            return literal("null");
        case Kind::Invalid:
            break;
    }
    return fail();
}

// Open containers are not looked at, so the answer means something only once the outermost value
// has been read to its end.
bool JsonCursor::atEnd() {
    skipSpace();
    return !m_failed && m_pos == m_text.size();
}

}  // namespace telvix::fleet
