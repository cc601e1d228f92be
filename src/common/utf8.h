#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telvix::common {

inline constexpr char32_t kInvalidRune = 0xFFFD;

struct DecodedRune {
    char32_t rune;      // kInvalidRune when the bytes are not valid UTF-8
    std::size_t width;  // bytes consumed; 1 for an invalid byte
    bool valid;
};

// Decodes the character at the start of text (which must not be empty). Overlong forms,
// surrogates and values past U+10FFFF are invalid, each bad byte counting on its own.
DecodedRune decodeRune(std::string_view text);

// Decodes the character that ends at the end of text (which must not be empty).
DecodedRune decodeLastRune(std::string_view text);

void appendRune(std::string& out, char32_t rune);

// Moves pos forward to the start of the next character (pos itself when it already is one).
std::size_t nextRuneBoundary(std::string_view text, std::size_t pos);

}  // namespace telvix::common
