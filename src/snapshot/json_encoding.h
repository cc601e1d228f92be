#pragma once

#include <string>
#include <string_view>

#include "snapshot/profile_value.h"

namespace telvix::snapshot::json {

// A JSON string in quotes: <, > and & as \u escapes, U+2028 and U+2029 escaped, every byte
// that is not valid UTF-8 as \ufffd.
void appendString(std::string& out, std::string_view text);

// The map laid out two spaces per level, keys in ascending byte order. depth is the level of
// the line the opening brace stands on; the closing brace is indented to it. A profile holds
// only strings, so its encoding cannot fail.
void appendIndented(std::string& out, const ProfileMap& map, int depth);

// The map with no white space between tokens.
void appendCompact(std::string& out, const ProfileMap& map);

void appendIndent(std::string& out, int depth);

}  // namespace telvix::snapshot::json
