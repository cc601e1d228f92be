/*
 * Raises the soft descriptor limit as far as it may and never lowers it; when a system call fails,
 * the limit silently stays as it was.
 */
#include "process/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace telvix::process {

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 16);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace telvix::process
