/*
 * Checks that busiest sorts by CPU share, largest first, puts the lower PID first among equals and
 * returns no more than the number asked for. Results are reduced to their PIDs, so an expectation
 * is a plain list.
 */
#include "process/busiest.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvix::process {
namespace {

Process withShare(pid_t pid, double cpuPercent) {
    Process p;
    p.key.pid = pid;
    p.cpuPercent = cpuPercent;
    return p;
}

std::vector<pid_t> pidsOf(const std::vector<Process>& processes) {
    std::vector<pid_t> pids;
    for (const Process& p : processes) {
        pids.push_back(p.key.pid);
    }
    return pids;
}

TEST(Busiest, LargestSharesFirstTiesByPidAtMostCount) {
    // PIDs 9 and 5 tie at 12.5, and 5 must come first although it is listed later. With five
    // places, 8 still gets in with 0.1 and the idle 2 and 7 do not.
    const std::vector<Process> all{withShare(7, 0),  withShare(3, 250),  withShare(9, 12.5),
                                   withShare(2, 0),  withShare(5, 12.5), withShare(4, 80),
                                   withShare(8, 0.1)};
    EXPECT_EQ(pidsOf(busiest(all, 5)), (std::vector<pid_t>{3, 4, 5, 9, 8}));
    EXPECT_EQ(pidsOf(busiest(all, 2)), (std::vector<pid_t>{3, 4}));
    // Fewer processes than asked for: all of them; idle ones by PID.
    EXPECT_EQ(pidsOf(busiest(std::vector<Process>(all.begin(), all.begin() + 2), 5)),
              (std::vector<pid_t>{3, 7}));
    EXPECT_TRUE(busiest({}, 5).empty());
    EXPECT_TRUE(busiest(all, 0).empty());
}

}  // namespace
}  // namespace telvix::process
