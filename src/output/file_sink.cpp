#include "output/file_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "common/unique_fd.h"

namespace telvix::output {
namespace {

// Saves run on their own threads, where strerror's shared buffer is not safe.
common::Error systemCause(int error) {
    char buffer[256];
    return {::strerror_r(error, buffer, sizeof buffer)};
}

// Writes to a descriptor until the stop; a device or pipe that has no room is waited for in
// short steps, so a stop is seen while it stays full.
class FdSink final : public snapshot::ByteSink {
public:
    FdSink(int fd, const SaveControl& control) : m_fd(fd), m_control(control) {}

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (m_control.stop.stop_requested()) {
                m_stopped = true;
                return false;
            }
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                m_written += static_cast<std::uint64_t>(n);
                if (m_control.progress) {
                    m_control.progress(m_written);
                }
            } else if (n < 0 && errno == EAGAIN) {
                pollfd room{.fd = m_fd, .events = POLLOUT, .revents = 0};
                ::poll(&room, 1, 100);
            } else if (n == 0 || errno != EINTR) {
                m_error = n == 0 ? EIO : errno;
                return false;
            }
        }
        return true;
    }

    // The errno of a refused write; 0 when none was refused.
    int error() const { return m_error; }
    bool stopped() const { return m_stopped; }

private:
    int m_fd;
    const SaveControl& m_control;
    std::uint64_t m_written = 0;
    int m_error = 0;
    bool m_stopped = false;
};

constexpr const char* kStopped = "the export was cancelled";

std::optional<common::Error> cause(const FdSink& sink, const std::optional<common::Error>& error) {
    if (sink.stopped()) {
        return common::Error{kStopped};
    }
    // A refused write has the system's explanation; other errors come from the document.
    return sink.error() != 0 ? systemCause(sink.error()) : *error;
}

std::optional<std::string> realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

// A pipe reached through /proc/self/fd or /dev/fd has no name of its own to resolve to.
bool hasFileSystemName(const std::string& path) {
    return realPath(path).has_value();
}

std::optional<common::Error> refusal(const struct stat& info, const std::string& path) {
    if (S_ISFIFO(info.st_mode) && hasFileSystemName(path)) {
        return common::Error{
            "it is a named pipe (FIFO), not a file; writing would wait for "
            "another program to read it"};
    }
    if (S_ISSOCK(info.st_mode)) {
        return common::Error{"it is a socket, not a file"};
    }
    if (S_ISDIR(info.st_mode)) {
        return systemCause(EISDIR);
    }
    return std::nullopt;
}

// A device or an open pipe is written into as it is: a file renamed over it would replace it.
std::optional<common::Error> writeInto(const std::string& path, const DocumentWriter& write,
                                       const SaveControl& control) {
    // Non-blocking, so an open never waits: a pipe without a reader fails at once.
    common::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENXIO ? common::Error{"nothing reads from it"} : systemCause(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return systemCause(errno);
    }
    if (const auto refused = refusal(info, path)) {
        return refused;
    }
    FdSink sink(fd.get(), control);
    if (const auto error = write(sink)) {
        return cause(sink, error);
    }
    if (const int closeError = fd.close()) {
        return systemCause(closeError);
    }
    return std::nullopt;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden file beside target, created for writing with the umask applied, as a new file
// would be.
common::UniqueFd createTemporary(const std::string& target, std::string& tempPath) {
    // Room for the suffix within a file name's 255 bytes.
    const std::string stem = nameOf(target).substr(0, 200);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath =
            folderOf(target) + "/." + stem + "." + std::to_string(random() % 1000000000) + ".part";
        // Readable too: it may be copied over the target afterwards.
        common::UniqueFd fd = createNewFile(tempPath);
        if (fd || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return common::UniqueFd();
}

// A private file in the system's temporary folder with no name left behind, for a document
// whose own folder takes no temporary file.
int createAnonymousTemporary() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern =
        std::string(folder && *folder ? folder : "/tmp") + "/telvix-export-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(pattern.c_str());
    }
    return fd;
}

int writeAllAt(int fd, const char* bytes, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? EIO : errno;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return 0;
}

// Copies the complete temporary file over target's own bytes. The space is reserved first, so
// a full device refuses before the old content is touched.
std::optional<common::Error> overwriteInPlace(const std::string& target, int temp) {
    struct stat written {};
    if (::fstat(temp, &written) != 0) {
        return systemCause(errno);
    }
    common::UniqueFd out(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (out.get() < 0) {
        return systemCause(errno);
    }
    if (written.st_size > 0 &&
        ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, written.st_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        return systemCause(errno);
    }
    std::vector<char> buffer(std::size_t{1} << 20);
    bool touched = false;
    const auto damaged = [&touched](int error) {
        return touched ? common::Error{systemCause(error).message + "; the file is incomplete"}
                       : systemCause(error);
    };
    for (off_t at = 0; at < written.st_size;) {
        const ssize_t n = ::pread(temp, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return damaged(n == 0 ? EIO : errno);
        }
        touched = true;
        if (const int error =
                writeAllAt(out.get(), buffer.data(), static_cast<std::size_t>(n), at)) {
            return damaged(error);
        }
        at += n;
    }
    if (::ftruncate(out.get(), written.st_size) != 0 || ::fsync(out.get()) != 0) {
        return damaged(errno);
    }
    if (const int error = out.close()) {
        return damaged(error);
    }
    return std::nullopt;
}

std::optional<common::Error> replaceFile(const std::string& path, const struct stat* existing,
                                         const DocumentWriter& write, const SaveControl& control) {
    std::string target = path;
    if (existing) {
        // Through a link, the file it names is written and the link stays.
        target = realPath(path).value_or(path);
        if (::access(target.c_str(), W_OK) != 0) {
            return common::Error{"the existing file is not writable (" +
                                 systemCause(errno).message + ")"};
        }
    }
    std::string tempPath;
    common::UniqueFd temp = createTemporary(target, tempPath);
    const bool beside = temp.get() >= 0;
    if (!beside) {
        const int besideError = errno;
        // A folder the user may not write to can still hold a file the user may write: the
        // document is completed elsewhere, then copied in place.
        if (existing) {
            temp.reset(createAnonymousTemporary());
        }
        if (temp.get() < 0) {
            return systemCause(besideError);
        }
        tempPath.clear();
    }
    struct Remove {
        const std::string& path;
        bool done = false;
        ~Remove() {
            if (!done && !path.empty()) {
                ::unlink(path.c_str());
            }
        }
    } removeTemp{tempPath};

    if (beside && existing && ::fchmod(temp.get(), existing->st_mode & 07777) != 0) {
        return systemCause(errno);
    }
    FdSink sink(temp.get(), control);
    if (const auto error = write(sink)) {
        return cause(sink, error);
    }
    if (::fsync(temp.get()) != 0) {
        return systemCause(errno);
    }
    if (control.stop.stop_requested()) {
        return common::Error{kStopped};
    }
    struct stat made {};
    if (::fstat(temp.get(), &made) != 0) {
        return systemCause(errno);
    }
    // Renaming makes a new file: it keeps the old one's identity only when nothing else names
    // the old one and the new one has the same owner and group. chown could not give a file
    // back to another user without privileges, so such a file is overwritten in place.
    const bool renameKeepsIdentity =
        beside && (!existing || (existing->st_nlink == 1 && existing->st_uid == made.st_uid &&
                                 existing->st_gid == made.st_gid));
    if (!renameKeepsIdentity) {
        return overwriteInPlace(target, temp.get());
    }
    if (const int error = temp.close()) {
        return systemCause(error);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        return systemCause(errno);
    }
    removeTemp.done = true;
    return std::nullopt;
}

}  // namespace

common::UniqueFd createNewFile(const std::string& path) {
    return common::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

std::optional<common::Error> saveDocument(const std::string& path, const DocumentWriter& write,
                                          const SaveControl& control) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Missing (or not reachable): the temporary file's creation says why it cannot be made.
        return replaceFile(path, nullptr, write, control);
    }
    if (const auto refused = refusal(info, path)) {
        return refused;
    }
    if (S_ISREG(info.st_mode)) {
        return replaceFile(path, &info, write, control);
    }
    if (control.regularFileOnly) {
        return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                   ? common::Error{"it is a device, not a file"}
                   : common::Error{"it is not a regular file"};
    }
    return writeInto(path, write, control);
}

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace telvix::output
