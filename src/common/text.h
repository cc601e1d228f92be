#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telvix::common {

// Unicode White_Space: tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool isUnicodeSpace(char32_t rune);

// Removes leading and trailing Unicode white space. Invalid UTF-8 bytes are never white space.
std::string_view trimSpace(std::string_view text);

// True when the text begins with a Unicode white-space character.
bool startsWithSpace(std::string_view text);

// The pieces between runs of Unicode white space; no empty pieces.
std::vector<std::string_view> splitFields(std::string_view text);

// Unicode simple lower case, character by character; invalid bytes are kept as they are.
std::string toLowerSimple(std::string_view text);

// Every occurrence of from replaced by to (from must not be empty).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace telvix::common
