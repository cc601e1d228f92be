#include "process/row_diff.h"

#include <algorithm>

namespace telvix::process {
namespace {

// Adds index to the last range when it continues it, else starts a new range.
void extend(std::vector<RowRange>& ranges, std::size_t index) {
    if (!ranges.empty() && ranges.back().last + 1 == index) {
        ranges.back().last = index;
    } else {
        ranges.push_back({index, index});
    }
}

}  // namespace

RowDiff diffRows(const std::vector<Process>& before, const std::vector<Process>& after) {
    RowDiff diff;
    std::size_t old = 0;
    std::size_t next = 0;
    while (old < before.size() || next < after.size()) {
        if (next == after.size() || (old < before.size() && before[old].key < after[next].key)) {
            extend(diff.removed, old++);
        } else if (old == before.size() || after[next].key < before[old].key) {
            extend(diff.inserted, next++);
        } else {
            if (before[old] != after[next]) {
                extend(diff.changed, next);
            }
            ++old;
            ++next;
        }
    }
    std::reverse(diff.removed.begin(), diff.removed.end());
    return diff;
}

}  // namespace telvix::process
