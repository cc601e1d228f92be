/*
 * Converts between UTF-8 bytes and code points and finds character boundaries. Decoding picks the
 * length from the first byte, gathers six bits from each continuation byte and then checks the
 * value; backward decoding finds a likely start and leaves the judgement to the forward decoder. A
 * failure has width 1, so a caller that advances by the width passes bad bytes one at a time.
 */
#include "common/utf8.h"

namespace telvix::common {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

DecodedRune invalid() {
    return {kInvalidRune, 1, false};
}

}  // namespace

DecodedRune decodeRune(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    std::size_t width = 0;
    char32_t rune = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, so two-byte characters start at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        width = 2;
        rune = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        width = 3;
        rune = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        width = 4;
        rune = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return invalid();
    }
    if (text.size() < width) {
        return invalid();
    }
    for (std::size_t i = 1; i < width; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isContinuation(byte)) {
            return invalid();
        }
        // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
        rune = (rune << 6) | (byte & 0x3F);
    }
    // The byte patterns alone do not rule these out: E0 80 80 fits the three-byte form but gives
    // 0, below its minimum of 0x800.
    if (rune < minimum || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) {
        return invalid();
    }
    return {rune, width, true};
}

DecodedRune decodeLastRune(std::string_view text) {
    const std::size_t end = text.size();
    std::size_t start = end - 1;
    // A character has at most four bytes, so the search goes no further back.
    const std::size_t limit = end >= 4 ? end - 4 : 0;
    while (start > limit && isContinuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    const DecodedRune rune = decodeRune(text.substr(start));
    // The character must stop exactly at the end: for "a" followed by 0x80 the decoder reads just
    // the "a", so the stray last byte is reported as invalid.
    if (rune.valid && start + rune.width == end) {
        return rune;
    }
    return invalid();
}

void appendRune(std::string& out, char32_t rune) {
    if (rune < 0x80) {
        out.push_back(static_cast<char>(rune));
    } else if (rune < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    } else if (rune < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    }
}

std::size_t nextRuneBoundary(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isContinuation(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    return pos;
}

}  // namespace telvix::common
