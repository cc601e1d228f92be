/*
 * Checks that diffRows describes the step from one process list to another as runs of removed,
 * inserted and changed rows. The first test pins the exact ranges for small lists, and the second
 * applies them to the old list and expects the new one. Removed ranges count in the old list and
 * come last first; inserted and changed ranges count in the new list and ascend.
 */
#include "process/row_diff.h"

#include <gtest/gtest.h>

namespace telvix::process {
namespace {

// Processes by "pid" or "pid@start"; a trailing "*" changes the contents.
std::vector<Process> list(std::initializer_list<const char*> rows) {
    std::vector<Process> processes;
    for (const std::string row : rows) {
        Process p;
        // stoi stops at the first character that is not a digit, so "7@10" gives 7 and "2*" gives
        // 2.
        p.key.pid = std::stoi(row);
        const auto at = row.find('@');
        // Without "@" the start is 1, so "9" and "9@1" are the same process while "9@2" is
        // another.
        p.key.startTicks = at == std::string::npos ? 1 : std::stoull(row.substr(at + 1));
        p.cpuPercent = row.ends_with('*') ? 50 : 0;
        processes.push_back(p);
    }
    return processes;
}

TEST(DiffRows, RemovesInsertsAndChangesByIdentity) {
    struct Case {
        const char* name;
        std::vector<Process> before, after;
        // Ranges include both ends: {0, 2} is three rows. In the last case below, 1 and 6 leave
        // old rows 0 and 3, 3 and 7 arrive at new rows 1 and 3, and 2 changes at new row 0.
        RowDiff expected;
    };
    const Case cases[] = {
        {"nothing to nothing", {}, {}, {}},
        {"nothing to some", {}, list({"1", "2", "3"}), {{}, {{0, 2}}, {}}},
        {"some to nothing", list({"1", "2", "3"}), {}, {{{0, 2}}, {}, {}}},
        {"unchanged", list({"1", "2"}), list({"1", "2"}), {}},
        {"changed rows in two runs",
         list({"1", "2", "3", "4"}),
         list({"1*", "2", "3*", "4*"}),
         {{}, {}, {{0, 0}, {2, 3}}}},
        {"removed runs, last first",
         list({"1", "2", "3", "4", "5"}),
         list({"2", "5"}),
         {{{2, 3}, {0, 0}}, {}, {}}},
        {"inserted runs at new indices",
         list({"2", "5"}),
         list({"1", "2", "3", "4", "5", "6"}),
         {{}, {{0, 0}, {2, 3}, {5, 5}}, {}}},
        {"a reused PID is one removal and one insertion",
         list({"1", "7@10", "9"}),
         list({"1", "7@99", "9"}),
         {{{1, 1}}, {{1, 1}}, {}}},
        {"everything at once",
         list({"1", "2", "4", "6"}),
         list({"2*", "3", "4", "7"}),
         {{{3, 3}, {0, 0}}, {{1, 1}, {3, 3}}, {{0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto diff = diffRows(c.before, c.after);
        EXPECT_EQ(diff.removed, c.expected.removed);
        EXPECT_EQ(diff.inserted, c.expected.inserted);
        EXPECT_EQ(diff.changed, c.expected.changed);
    }
}

TEST(DiffRows, AppliedInOrderItTurnsTheOldListIntoTheNew) {
    const auto before = list({"1", "3", "4", "5", "8", "9@1"});
    const auto after = list({"0", "1*", "2", "4", "6", "7", "9@2", "10"});
    const auto diff = diffRows(before, after);
    auto rows = before;
    // Going from the last range to the first keeps the remaining indices valid. Here 5, 8 and 9@1
    // go as {3, 5}, then 3 as {1, 1}, which leaves 1 and 4.
    for (const auto& range : diff.removed) {
        rows.erase(rows.begin() + static_cast<long>(range.first),
                   rows.begin() + static_cast<long>(range.last) + 1);
    }
    // In ascending order the rows before each range are already in place, so an index in the new
    // list is also the right position in rows.
    for (const auto& range : diff.inserted) {
        rows.insert(rows.begin() + static_cast<long>(range.first),
                    after.begin() + static_cast<long>(range.first),
                    after.begin() + static_cast<long>(range.last) + 1);
    }
    // The sizes must agree before the next loop uses indices of the new list on rows.
    ASSERT_EQ(rows.size(), after.size());
    for (const auto& range : diff.changed) {
        for (auto i = range.first; i <= range.last; ++i) {
            rows[i] = after[i];
        }
    }
    EXPECT_EQ(rows, after);
}

}  // namespace
}  // namespace telvix::process
