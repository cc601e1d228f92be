/*
 * Raises the process's soft limit of open files and remembers the earlier limit for the programs
 * it starts.
 */
#include "common/open_file_limit.h"

#include <algorithm>

namespace telvix::common {
namespace {

// Written once, before the threads that read it start.
std::optional<rlimit> original;

}  // namespace

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    // An unlimited hard limit is the largest rlim_t, so it too comes out as 65,536.
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 16);
    if (limit.rlim_cur >= wanted) {
        return;
    }
    const rlimit before = limit;
    limit.rlim_cur = wanted;
    // A refused raise leaves original empty.
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0 && !original) {
        original = before;
    }
}

std::optional<rlimit> startedProgramsOpenFileLimit() {
    return original;
}

}  // namespace telvix::common
