#pragma once

#include <sys/resource.h>

#include <optional>

namespace telvix::common {

// The process readers hold a file open per process, where a desktop or a service manager starts
// programs with a soft limit of 1,024 descriptors under a far higher hard one. Raises the soft
// limit to the hard one (at most 65,536); the first call keeps the limit as it was, for the
// programs this one starts. Call before starting threads.
void raiseOpenFileLimit();

// The limit of open files to start another program with: the one this process had before it
// raised its own, or nothing when it did not. Programs size tables by it, or pass descriptors to
// select(), and expect what their desktop gives them. Any thread.
std::optional<rlimit> startedProgramsOpenFileLimit();

}  // namespace telvix::common
