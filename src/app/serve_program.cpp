/*
 * Finds the serve program from the location of the running one and replaces the process with it.
 */
#include "app/serve_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace telvix::app {

std::string servePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // For /usr/bin/telvix the parent is /usr/bin; lexically_normal folds .. steps in the joined
    // path without asking the file system.
    return (program.parent_path() / TELVIX_SERVE_FROM_BINDIR).lexically_normal().string();
}

int execServe(int&, char** argv) {
    const std::string path = servePath();
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "telvix: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace telvix::app
