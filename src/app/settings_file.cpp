/*
 * Reads a small file whole or says why it was not read, and moves one out of the way under a new
 * name. A read narrows in steps: the type is checked by path, checked again on the open
 * descriptor, then the size is tested, and the bytes come last. Each way out maps to one State,
 * and a file that does not exist is a plain result and not an error. The helpers turn errno values
 * and file modes into the words that follow the file's name.
 */
#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/timestamp.h"
#include "common/unique_fd.h"

namespace telvix::app {
namespace {

QString systemCause(int error) {
    // The GNU form of strerror_r returns the text, which need not lie in buffer, so the returned
    // pointer is what counts.
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

SettingsFileContent refused(const QString& problem) {
    return {.state = SettingsFileContent::State::Refused, .bytes = {}, .problem = problem};
}

std::optional<QString> notRegular(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("is a named pipe (FIFO), not a file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("is a socket, not a file");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("is a device, not a file");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("is a folder, not a file");
    }
    return QStringLiteral("is not a regular file");
}

SettingsFileContent cannotRead(int error) {
    return refused(QStringLiteral("cannot be read (%1)").arg(systemCause(error)));
}

bool exists(const QByteArray& name) {
    struct stat info {};
    // lstat looks at a link itself, so a link whose target is gone still counts as a taken name;
    // rename would replace it.
    return ::lstat(name.constData(), &info) == 0;
}

}  // namespace

SettingsFileContent readSettingsFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening some devices already does something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        // A link whose target is gone gives ENOENT too, and so counts as Missing.
        return errno == ENOENT ? SettingsFileContent{} : cannotRead(errno);
    }
    if (const auto problem = notRegular(info.st_mode)) {
        return refused(*problem);
    }
    // Non-blocking, so a named pipe put there since the look is not waited on either.
    const common::UniqueFd fd(
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        return errno == ENOENT ? SettingsFileContent{} : cannotRead(errno);
    }
    // The path may lead elsewhere by now; fstat describes what was really opened, and its size is
    // the one tested below.
    if (::fstat(fd.get(), &info) != 0) {
        return cannotRead(errno);
    }
    if (const auto problem = notRegular(info.st_mode)) {
        return refused(*problem);
    }
    SettingsFileContent tooLarge;
    tooLarge.state = SettingsFileContent::State::TooLarge;
    if (info.st_size > kMaxSettingsFileSize) {
        return tooLarge;
    }
    SettingsFileContent content;
    content.state = SettingsFileContent::State::Read;
    // One byte more than allowed shows a file that grew while it was read.
    content.bytes.resize(kMaxSettingsFileSize + 1);
    qint64 size = 0;
    while (size < content.bytes.size()) {
        const ssize_t n = ::read(fd.get(), content.bytes.data() + size,
                                 static_cast<std::size_t>(content.bytes.size() - size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return cannotRead(errno);
        }
        if (n == 0) {
            break;
        }
        size += n;
    }
    if (size > kMaxSettingsFileSize) {
        return tooLarge;
    }
    // Cuts the buffer to the bytes read; squeeze then gives back the rest, or a file of 300 bytes
    // would keep over 1 MiB allocated.
    content.bytes.resize(size);
    content.bytes.squeeze();
    return content;
}

std::expected<QString, QString> setSettingsFileAside(const QString& path) {
    const QString stem =
        path + QStringLiteral(".broken-") +
        QString::fromStdString(
            common::Timestamp::local(std::chrono::system_clock::now()).fileNameForm());
    QString aside = stem;
    // rename replaces an existing file without a word, so a free name is sought first: a second
    // file set aside in the same second ends in "-2", a third in "-3".
    for (int n = 2; exists(QFile::encodeName(aside)); ++n) {
        aside = stem + QStringLiteral("-%1").arg(n);
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        return std::unexpected(systemCause(errno));
    }
    return aside;
}

}  // namespace telvix::app
