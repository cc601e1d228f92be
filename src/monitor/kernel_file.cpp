/*
 * Reads small kernel text files whole and tidies the values found in them. One-off readings open
 * and close the file, while KernelFile keeps a descriptor once a first full reading succeeded and
 * the file proved to be on procfs or sysfs. Both share one loop that reads until end of file and
 * differ only in how they position it.
 */
#include "monitor/kernel_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace telvix::monitor {

namespace {

common::UniqueFd openForReading(const std::filesystem::path& path) {
    return common::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// Reads on from where the file stands to its end: a held file is read with pread from its
// start, a fresh one with read, which a pipe needs.
std::optional<std::string> readToEnd(const common::UniqueFd& fd, bool fromStart) {
    std::string text;
    char chunk[4096];
    for (;;) {
        // The length read so far is also the next offset. pread ignores the descriptor's own
        // position, which the first reading with read left at the end.
        const ssize_t n =
            fromStart ? ::pread(fd.get(), chunk, sizeof chunk, static_cast<off_t>(text.size()))
                      : ::read(fd.get(), chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // Reaching the end is success even with no text, while an error midway drops what was
            // gathered, so callers never see part of a file. EINTR only repeats the call.
            return text;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

// Asks about the open descriptor rather than the path, so the answer concerns the very file that
// was read.
bool ofTheKernel(const common::UniqueFd& fd) {
    struct statfs where {};
    return ::fstatfs(fd.get(), &where) == 0 &&
           (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC);
}

}  // namespace

std::optional<std::string> readKernelFile(const std::filesystem::path& path) {
    const common::UniqueFd fd = openForReading(path);
    return fd ? readToEnd(fd, false) : std::nullopt;
}

std::optional<std::string> KernelFile::read() {
    if (m_held) {
        if (auto text = readToEnd(m_held, true)) {
            return text;
        }
        // Without this the stale descriptor would be tried again at every reading; the fresh one
        // below replaces it only if it reads well.
        m_held.reset();
    }
    common::UniqueFd fd = openForReading(m_path);
    if (!fd) {
        return std::nullopt;
    }
    auto text = readToEnd(fd, false);
    if (text && ofTheKernel(fd)) {
        m_held = std::move(fd);
    }
    return text;
}

std::string readSysValue(const std::filesystem::path& path) {
    return trimmedValue(readKernelFile(path).value_or(std::string{}));
}

std::string trimmedValue(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

std::string decodeOctalEscapes(std::string_view text) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // All three digits must lie within the text, so a cut-off "\04" at the end is copied
        // unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            const int value =
                (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            // Three octal digits reach 511, but a byte holds 255: "\040" gives 4 * 8 = 32, a
            // space, while "\400" would be 256 and stays as written.
            if (value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace telvix::monitor
