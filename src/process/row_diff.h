#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "process/process.h"

namespace telvix::process {

// Rows first..last, both included.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;

    friend bool operator==(const RowRange&, const RowRange&) = default;
};

// How to turn one list of processes into the next in place, both sorted by key. Applied in
// this order, the steps keep every row that lives on in both lists where a view expects it:
// removed rows (indices of the old list, last range first, so earlier indices stay valid),
// then inserted rows (indices of the new list, first range first), then rows that stayed
// with changed contents (indices of the new list).
struct RowDiff {
    std::vector<RowRange> removed;
    std::vector<RowRange> inserted;
    std::vector<RowRange> changed;

    bool empty() const { return removed.empty() && inserted.empty() && changed.empty(); }
    friend bool operator==(const RowDiff&, const RowDiff&) = default;
};

// before holds processes, or pointers to them.
template <typename Rows>
RowDiff diffRows(const Rows& before, const std::vector<Process>& after);

namespace detail {

inline const Process& rowOf(const Process& p) {
    return p;
}
inline const Process& rowOf(const std::unique_ptr<Process>& p) {
    return *p;
}
// Adds index to the last range when it continues it, else starts a new range.
void extend(std::vector<RowRange>& ranges, std::size_t index);
void finish(RowDiff& diff);

}  // namespace detail

template <typename Rows>
RowDiff diffRows(const Rows& before, const std::vector<Process>& after) {
    RowDiff diff;
    std::size_t old = 0;
    std::size_t next = 0;
    while (old < before.size() || next < after.size()) {
        if (next == after.size() ||
            (old < before.size() && detail::rowOf(before[old]).key < after[next].key)) {
            detail::extend(diff.removed, old++);
        } else if (old == before.size() || after[next].key < detail::rowOf(before[old]).key) {
            detail::extend(diff.inserted, next++);
        } else {
            if (detail::rowOf(before[old]) != after[next]) {
                detail::extend(diff.changed, next);
            }
            ++old;
            ++next;
        }
    }
    detail::finish(diff);
    return diff;
}

}  // namespace telvix::process
