/*
 * Turns a PATH value into an ordered list of folders and looks a program name up in them, leaving
 * the start of the program to the caller.
 */
#include "profile/tool_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace telvix::profile {

std::vector<std::string> searchFolders(std::string_view path, std::span<const std::string> extra) {
    std::vector<std::string> folders;
    const auto add = [&folders](std::string_view entry) {
        // Trailing slashes go before the comparison, so "/usr/bin/" and "/usr/bin" count as one
        // folder; a lone "/" stays.
        while (entry.size() > 1 && entry.ends_with('/')) {
            entry.remove_suffix(1);
        }
        if (entry.starts_with('/') && std::ranges::find(folders, entry) == folders.end()) {
            folders.emplace_back(entry);
        }
    };
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find(':', start), path.size());
        add(path.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& entry : extra) {
        add(entry);
    }
    return folders;
}

// As execvp decides: a match we may not run is reported only when nothing else is found.
std::expected<std::string, int> findProgram(const std::string& name,
                                            const std::vector<std::string>& folders) {
    if (name.empty()) {
        return std::unexpected(ENOENT);
    }
    if (name.find('/') != std::string::npos) {
        return name;
    }
    int error = ENOENT;
    for (const std::string& folder : folders) {
        std::string candidate = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat info {};
        // stat follows links, so a link to a regular file counts. Folders must be skipped here, as
        // they can pass the X_OK test too.
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // Remembered while the search goes on; a later executable match still wins.
        error = EACCES;
    }
    return std::unexpected(error);
}

}  // namespace telvix::profile
