#pragma once

#include <string_view>

namespace telvix::common {

// Takes the next line off the front of text, without its line feed; the last line may lack one.
std::string_view nextLine(std::string_view& text);

// Takes the next token off the front of text: the separators before it are skipped, those after
// it stay. Empty when nothing but separators is left.
std::string_view nextToken(std::string_view& text, std::string_view separators = " \t");

}  // namespace telvix::common
