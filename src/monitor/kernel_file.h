#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace telvix::monitor {

// The whole text of a /proc or /sys file; none when it cannot be opened or read. Those files
// report a size of 0 (or one page), so they are read until end of file.
std::optional<std::string> readKernelFile(const std::filesystem::path& path);

// The text of a one-value /sys file without its trailing white space ("up\n" reads "up");
// empty when the file is missing or cannot be read.
std::string readSysValue(const std::filesystem::path& path);

// The text with the kernel's octal escapes decoded: "\040" is a space, "\011" a tab, "\012" a
// line feed, "\134" a backslash. A backslash not followed by three octal digits stays as it is.
std::string decodeOctalEscapes(std::string_view text);

}  // namespace telvix::monitor
