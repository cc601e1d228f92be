#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvix::profile {

// The folders a program name is looked up in: the absolute entries of path (a PATH value),
// then those of extra, in that order, each once. Empty and relative entries are skipped, so a
// file in whatever the working directory is never runs in place of a tool.
std::vector<std::string> searchFolders(std::string_view path, std::span<const std::string> extra);

// The file to start for name: a name holding a "/" as it stands, any other name the first
// executable regular file of that name in folders. The error is an errno value: EACCES when
// only files we may not run were found, otherwise ENOENT.
std::expected<std::string, int> findProgram(const std::string& name,
                                            const std::vector<std::string>& folders);

}  // namespace telvix::profile
