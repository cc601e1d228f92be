/*
 * Ranks the processes through pointers, so that only the chosen records, with all their strings,
 * are copied. The input is left in its own order.
 */
#include "process/busiest.h"

#include <algorithm>

namespace telvix::process {

std::vector<Process> busiest(std::span<const Process> processes, std::size_t count) {
    std::vector<const Process*> order;
    order.reserve(processes.size());
    for (const Process& p : processes) {
        order.push_back(&p);
    }
    // Keeps the sort's middle iterator inside order: a count of 50 for 8 processes returns all 8,
    // sorted.
    const std::size_t kept = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [](const Process* a, const Process* b) {
                          return a->cpuPercent != b->cpuPercent ? a->cpuPercent > b->cpuPercent
                                                                : a->key.pid < b->key.pid;
                      });
    std::vector<Process> result;
    result.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        result.push_back(*order[i]);
    }
    return result;
}

}  // namespace telvix::process
