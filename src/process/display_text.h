#pragma once

#include <string>
#include <string_view>

namespace telvix::process {

// Process names, arguments and user names are bytes chosen by whoever started the process.
// Shown as one line of valid UTF-8 that says what the bytes were: a backslash as \\, tab,
// newline and carriage return as \t, \n and \r, other control bytes and bytes that are not
// UTF-8 as \xHH, and C1 controls and the bidirectional overrides (which would reorder the
// rest of the row) as \uHHHH. Spaces and parentheses stay as they are.
std::string escapeForDisplay(std::string_view bytes);

// Text of many lines from other programs, made safe to print on a terminal: escaped as
// escapeForDisplay does, except that line feeds, tabs and backslashes stay as they are. No
// byte is left that the terminal would take for a command (ESC, BEL, CSI and the like).
std::string escapeForTerminal(std::string_view text);

// The longest start of text of at most maxBytes that does not end inside a UTF-8 sequence.
std::string_view leadingCharacters(std::string_view text, std::size_t maxBytes);

}  // namespace telvix::process
