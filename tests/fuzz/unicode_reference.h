#pragma once

#include <string>
#include <string_view>

// An independent reading of UTF-8 and White_Space for the fuzz checks, so the code under test
// is not judged by its own helpers.
namespace telvix::fuzz {

// The characters of text; every byte that does not belong to a well-formed sequence (Unicode
// table 3-7) becomes one U+FFFD.
std::u32string decodeReplacing(std::string_view text);

// UTF-8 of the characters.
std::string encode(std::u32string_view chars);

// True when every byte of text belongs to a well-formed sequence.
bool isValidUtf8(std::string_view text);

bool isWhiteSpace(char32_t c);

bool startsWithWhiteSpace(std::string_view text);
bool endsWithWhiteSpace(std::string_view text);

}  // namespace telvix::fuzz
