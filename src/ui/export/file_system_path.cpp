/*
 * Turns a Qt path back into file system bytes, one component at a time. A path without replacement
 * characters is encoded as a whole; otherwise each doubtful component is looked up in the folder
 * resolved so far, which is why the parts go from left to right.
 */
#include "ui/export/file_system_path.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

namespace telvix::ui {
namespace {

// The entry of folder whose name Qt shows as shown; none unless exactly one matches.
std::optional<std::string> entryShownAs(const std::string& folder, const QString& shown) {
    const auto close = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close)> dir(::opendir(folder.c_str()), close);
    if (!dir) {
        return std::nullopt;
    }
    std::optional<std::string> match;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (QFile::decodeName(entry->d_name) == shown) {
            match = entry->d_name;
            ++matches;
        }
    }
    // Two entries with different invalid bytes can look the same in Qt, so a second match makes
    // the answer unknown.
    return matches == 1 ? match : std::nullopt;
}

}  // namespace

std::string fileSystemPath(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) {
        return QFile::encodeName(path).toStdString();
    }
    std::string resolved;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            resolved += '/';
        }
        std::string bytes = QFile::encodeName(parts[i]).toStdString();
        if (parts[i].contains(QChar::ReplacementCharacter)) {
            // An absolute path starts with an empty part, so its second part is looked up in "/".
            // Without a single match the plain encoding stands.
            bytes = entryShownAs(resolved.empty() ? "." : resolved, parts[i]).value_or(bytes);
        }
        resolved += bytes;
    }
    return resolved;
}

}  // namespace telvix::ui
