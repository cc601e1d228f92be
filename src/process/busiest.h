#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "process/process.h"

namespace telvix::process {

// The count processes with the largest CPU share over the last refresh, largest first; ties go
// to the lower PID, so the order holds still between refreshes of idle processes.
std::vector<Process> busiest(std::span<const Process> processes, std::size_t count);

}  // namespace telvix::process
