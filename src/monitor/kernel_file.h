#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/unique_fd.h"

namespace telvix::monitor {

// The whole text of a /proc or /sys file; none when it cannot be opened or read. Those files
// report a size of 0 (or one page), so they are read until end of file.
std::optional<std::string> readKernelFile(const std::filesystem::path& path);

// A kernel file read again and again. A file of /proc or /sys is kept open and read from its
// start each time: the kernel writes it afresh for every reading, and the path walk, open and
// close of a new descriptor cost about as much as the reading itself. A reading that fails
// closes it and opens the path once more (an interface or disk that went away, perhaps back
// under the same name). Any other file (a copy, a test's fixture) may be replaced between
// readings, so it is opened for each. Used by one thread at a time.
class KernelFile {
public:
    explicit KernelFile(std::filesystem::path path) : m_path(std::move(path)) {}

    // The whole text; none when the file cannot be opened or read.
    std::optional<std::string> read();
    const std::filesystem::path& path() const { return m_path; }
    bool held() const { return static_cast<bool>(m_held); }

private:
    std::filesystem::path m_path;
    common::UniqueFd m_held;
};

// The text of a one-value /sys file without its trailing white space ("up\n" reads "up");
// empty when the file is missing or cannot be read.
std::string readSysValue(const std::filesystem::path& path);
// The text of such a file without its trailing white space.
std::string trimmedValue(std::string text);

// The text with the kernel's octal escapes decoded: "\040" is a space, "\011" a tab, "\012" a
// line feed, "\134" a backslash. A backslash not followed by three octal digits stays as it is.
std::string decodeOctalEscapes(std::string_view text);

}  // namespace telvix::monitor
