#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace telvix::app {

// Far beyond any settings file this program writes; reading a larger one would hold up the
// start and Quit for seconds.
inline constexpr qint64 kMaxSettingsFileSize = qint64{1} << 20;

struct SettingsFileContent {
    enum class State { Read, Missing, Refused, TooLarge };
    State state = State::Missing;
    QByteArray bytes;  // Read: the whole file
    QString problem;   // Refused: what follows the file's name, as "is a socket, not a file"
};

// Reads the file at path, following links, without ever waiting for another program: only a
// regular file of at most kMaxSettingsFileSize bytes is read; a named pipe, socket or device
// is refused without being opened.
SettingsFileContent readSettingsFile(const QString& path);

// Renames the file to "<path>.broken-<YYYYMMDD_hhmmss>" (a number added when that is taken).
// Returns the new name, or the cause of the failure.
std::expected<QString, QString> setSettingsFileAside(const QString& path);

}  // namespace telvix::app
