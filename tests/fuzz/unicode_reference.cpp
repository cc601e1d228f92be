/*
 * Decodes, encodes and checks UTF-8 from a table of allowed byte ranges, and tests characters for
 * white space. readChar() does the decoding for the other functions: it reads one character at the
 * front of a text and reports width 0 when the bytes there are ill-formed. Callers choose what
 * that means: a replacement character, an invalid text, or no white space.
 */
#include "unicode_reference.h"

#include <array>
#include <cstdint>

namespace telvix::fuzz {
namespace {

struct Range {
    std::uint8_t low;
    std::uint8_t high;
};

// One row of the table: the range of the lead byte and those of the restCount bytes after it.
// Entries of rest beyond restCount are not read.
struct Form {
    Range lead;
    std::array<Range, 3> rest;
    int restCount;
};

// Unicode table 3-7, well-formed UTF-8 byte sequences.
constexpr Range kTail{0x80, 0xBF};
// The lead ranges do not overlap, so at most one row fits. The narrowed second bytes shut out
// overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4); C0, C1 and F5 upwards
// match no row.
constexpr std::array<Form, 8> kForms{{
    {{0xC2, 0xDF}, {kTail}, 1},
    {{0xE0, 0xE0}, {Range{0xA0, 0xBF}, kTail}, 2},
    {{0xE1, 0xEC}, {kTail, kTail}, 2},
    {{0xED, 0xED}, {Range{0x80, 0x9F}, kTail}, 2},
    {{0xEE, 0xEF}, {kTail, kTail}, 2},
    {{0xF0, 0xF0}, {Range{0x90, 0xBF}, kTail, kTail}, 3},
    {{0xF1, 0xF3}, {kTail, kTail, kTail}, 3},
    {{0xF4, 0xF4}, {Range{0x80, 0x8F}, kTail, kTail}, 3},
}};

bool within(Range range, unsigned char byte) {
    return byte >= range.low && byte <= range.high;
}

struct Char {
    char32_t value;
    std::size_t width;  // 0 when no well-formed sequence starts here
};

// text must not be empty.
Char readChar(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    for (const Form& form : kForms) {
        if (!within(form.lead, lead)) {
            continue;
        }
        const auto width = static_cast<std::size_t>(form.restCount) + 1;
        if (text.size() < width) {
            return {0, 0};
        }
        // Keeps the payload bits of the lead: the mask is 0x1F for width 2, 0x0F for 3 and 0x07
        // for 4.
        char32_t value = lead & (0x7F >> width);
        for (int i = 0; i < form.restCount; ++i) {
            const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i) + 1]);
            if (!within(form.rest[static_cast<std::size_t>(i)], byte)) {
                return {0, 0};
            }
            // Six bits per following byte: E2 80 A8 gives 2, then 0x80, then 0x2028.
            value = (value << 6) | (byte & 0x3F);
        }
        return {value, width};
    }
    return {0, 0};
}

}  // namespace

std::u32string decodeReplacing(std::string_view text) {
    std::u32string chars;
    while (!text.empty()) {
        const Char c = readChar(text);
        chars += c.width == 0 ? U'\uFFFD' : c.value;
        // An ill-formed start costs a single byte, so the cut-off sequence E2 80 becomes two
        // U+FFFD, and decoding resumes at the next byte.
        text.remove_prefix(c.width == 0 ? 1 : c.width);
    }
    return chars;
}

// Picks the length by value and does not check it, so the output is well-formed only if chars
// holds no surrogates and nothing above U+10FFFF.
std::string encode(std::u32string_view chars) {
    std::string out;
    for (const char32_t c : chars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const Char c = readChar(text);
        if (c.width == 0) {
            return false;
        }
        text.remove_prefix(c.width);
    }
    return true;
}

bool isWhiteSpace(char32_t c) {
    return (c >= U'\t' && c <= U'\r') || c == U' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool startsWithWhiteSpace(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const Char c = readChar(text);
    return c.width != 0 && isWhiteSpace(c.value);
}

// A lead byte never continues an earlier sequence, so a well-formed character at the end is
// read as one however the bytes before it read.
bool endsWithWhiteSpace(std::string_view text) {
    // Tries the last one to four bytes until one character fills them exactly. With "a" followed
    // by a stray 0x80, two bytes read as an "a" of width 1, which is no match, so the answer is
    // false.
    for (std::size_t width = 1; width <= 4 && width <= text.size(); ++width) {
        const Char c = readChar(text.substr(text.size() - width));
        if (c.width == width) {
            return isWhiteSpace(c.value);
        }
    }
    return false;
}

}  // namespace telvix::fuzz
