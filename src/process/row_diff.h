#pragma once

#include <cstddef>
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

RowDiff diffRows(const std::vector<Process>& before, const std::vector<Process>& after);

}  // namespace telvix::process
