/*
 * Recursive-descent check of one JSON text that also builds its value tree. document() first tests
 * the whole text as UTF-8, then readValue() picks a reader by the next byte, and arrays and
 * objects call readValue() again for their contents. The readers share the cursor m_pos and the
 * message m_error. A failure returns an empty optional up through the callers, and document()
 * turns the first message recorded into the result.
 */
#include "json_reader.h"

#include <algorithm>
#include <array>

#include "unicode_reference.h"

namespace telvix::fuzz {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    JsonRead document() {
        // Done before parsing, so readString() can copy multi-byte characters byte by byte without
        // checking them again.
        if (!isValidUtf8(m_text)) {
            return {std::nullopt, "not valid UTF-8"};
        }
        skipSpace();
        std::optional<JsonValue> value = readValue();
        skipSpace();
        if (value && m_pos != m_text.size()) {
            fail("data after the value");
        }
        // Also drops a value that was read in full but has data after it: "1 2" yields an error
        // and no value.
        if (!m_error.empty()) {
            return {std::nullopt, m_error + " at byte " + std::to_string(m_pos)};
        }
        return {std::move(value), {}};
    }

private:
    std::optional<JsonValue> readValue() {
        if (atEnd()) {
            return fail("a value is missing");
        }
        switch (peek()) {
            case '"': {
                auto text = readString();
                if (!text) {
                    return std::nullopt;
                }
                return JsonValue{std::move(*text)};
            }
            case '[':
                return readArray();
            case '{':
                return readObject();
            // Whatever is not a string, array or object must be a number, so true, false and null
            // end here with "not a value".
            default:
                return readNumber();
        }
    }

    std::optional<JsonValue> readArray() {
        ++m_pos;
        JsonArray items;
        skipSpace();
        // An empty array is accepted here alone. After a comma the loop demands a value, so "[1,]"
        // fails when readValue() meets the bracket.
        if (take(']')) {
            return JsonValue{std::move(items)};
        }
        for (;;) {
            skipSpace();
            auto item = readValue();
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
            skipSpace();
            if (take(']')) {
                return JsonValue{std::move(items)};
            }
            if (!take(',')) {
                return fail("a comma or ] is missing");
            }
        }
    }

    std::optional<JsonValue> readObject() {
        ++m_pos;
        JsonObject members;
        skipSpace();
        if (take('}')) {
            return JsonValue{std::move(members)};
        }
        for (;;) {
            skipSpace();
            // readString() steps over its first byte unseen, so the quote has to be confirmed
            // here.
            if (atEnd() || peek() != '"') {
                return fail("a key is missing");
            }
            auto key = readString();
            if (!key) {
                return std::nullopt;
            }
            skipSpace();
            if (!take(':')) {
                return fail("a colon is missing");
            }
            skipSpace();
            auto value = readValue();
            if (!value) {
                return std::nullopt;
            }
            // Members are appended without a search for the key: {"a":1,"a":2} keeps both, in that
            // order.
            members.emplace_back(std::move(*key), std::move(*value));
            skipSpace();
            if (take('}')) {
                return JsonValue{std::move(members)};
            }
            if (!take(',')) {
                return fail("a comma or } is missing");
            }
        }
    }

    // Expects m_pos on the opening quote and leaves it just past the closing one. The text
    // returned has its escapes resolved.
    std::optional<std::string> readString() {
        ++m_pos;
        std::string out;
        while (!atEnd()) {
            // Unsigned, because a byte from 0x80 up could be negative as a plain char and would
            // then pass for a control below 0x20.
            const auto byte = static_cast<unsigned char>(m_text[m_pos]);
            if (byte == '"') {
                ++m_pos;
                return out;
            }
            if (byte == '\\') {
                ++m_pos;
                if (!readEscape(out)) {
                    return std::nullopt;
                }
                continue;
            }
            if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&') {
                return failText("a character that must be escaped stands raw");
            }
            // Both are three bytes long in UTF-8, so they are compared as sequences and not as
            // single bytes.
            if (m_text.substr(m_pos).starts_with("\u2028") ||
                m_text.substr(m_pos).starts_with("\u2029")) {
                return failText("U+2028 or U+2029 stands raw");
            }
            out += static_cast<char>(byte);
            ++m_pos;
        }
        return failText("the string is not closed");
    }

    // Starts after the backslash and appends the character meant to out; false means the error is
    // already recorded.
    bool readEscape(std::string& out) {
        if (atEnd()) {
            return failFlag("the escape is cut short");
        }
        const char kind = m_text[m_pos++];
        // The two strings run in parallel: 'n' is at index 4 of kShort, and index 4 of kMeaning is
        // the line feed. "\/" is legal JSON but missing here, so it is refused.
        constexpr std::string_view kShort = "\"\\bfnrt";
        constexpr std::string_view kMeaning = "\"\\\b\f\n\r\t";
        if (const auto at = kShort.find(kind); at != std::string_view::npos) {
            out += kMeaning[at];
            return true;
        }
        if (kind != 'u' || m_text.size() - m_pos < 4) {
            return failFlag("an escape the writers never emit");
        }
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char digit = m_text[m_pos++];
            constexpr std::string_view kHex = "0123456789abcdef";
            const auto nibble = kHex.find(digit);
            if (nibble == std::string_view::npos) {
                return failFlag("a \\u escape without four lower-case hex digits");
            }
            // Four bits per digit, highest first: 003c gives 0, 0, 3, then 0x3C.
            value = (value << 4) | static_cast<char32_t>(nibble);
        }
        constexpr std::array<char32_t, 6> kNamed = {0x3C, 0x3E, 0x26, 0x2028, 0x2029, 0xFFFD};
        const bool hasShortForm =
            value == '\b' || value == '\f' || value == '\n' || value == '\r' || value == '\t';
        const bool allowed = (value < 0x20 && !hasShortForm) ||
                             std::find(kNamed.begin(), kNamed.end(), value) != kNamed.end();
        if (!allowed) {
            return failFlag("a \\u escape the writers never emit");
        }
        out += encode(std::u32string_view(&value, 1));
        return true;
    }

    // Follows the JSON grammar by hand and converts nothing. A leading zero ends the integer part,
    // so "01" reads as 0 and the leftover 1 makes the caller fail.
    std::optional<JsonValue> readNumber() {
        const std::size_t start = m_pos;
        take('-');
        if (!take('0')) {
            if (atEnd() || peek() < '1' || peek() > '9') {
                return fail("not a value");
            }
            skipDigits();
        }
        if (take('.') && skipDigits() == 0) {
            return fail("a fraction without digits");
        }
        if (take('e') || take('E')) {
            // At most one sign is taken, so "1e+-5" fails for want of digits.
            if (!take('+')) {
                take('-');
            }
            if (skipDigits() == 0) {
                return fail("an exponent without digits");
            }
        }
        // The spelling is kept, so 1 and 1.0 compare as different numbers.
        return JsonValue{JsonNumber{std::string(m_text.substr(start, m_pos - start))}};
    }

    std::size_t skipDigits() {
        const std::size_t start = m_pos;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            ++m_pos;
        }
        return m_pos - start;
    }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++m_pos;
        }
    }

    // Moves on when the next byte is c; otherwise, and at the end of the text, the cursor stays
    // put.
    bool take(char c) {
        if (atEnd() || peek() != c) {
            return false;
        }
        ++m_pos;
        return true;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Needs !atEnd() checked beforehand.
    char peek() const { return m_text[m_pos]; }

    // Keeps the first message, which lies nearest the cause. The nullopt returned converts to
    // whichever optional the caller returns.
    std::nullopt_t fail(const char* what) {
        if (m_error.empty()) {
            m_error = what;
        }
        return std::nullopt;
    }
    std::optional<std::string> failText(const char* what) { return fail(what); }
    bool failFlag(const char* what) {
        fail(what);
        return false;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

}  // namespace

// Compares the kind first, then the content, so the string "1" differs from the number 1. Object
// members must match in order too.
bool operator==(const JsonValue& a, const JsonValue& b) {
    return a.value == b.value;
}

JsonRead readJSON(std::string_view text) {
    return Reader(text).document();
}

}  // namespace telvix::fuzz
