#include "process/row_diff.h"

#include <algorithm>

namespace telvix::process::detail {

void extend(std::vector<RowRange>& ranges, std::size_t index) {
    if (!ranges.empty() && ranges.back().last + 1 == index) {
        ranges.back().last = index;
    } else {
        ranges.push_back({index, index});
    }
}

// Removals are applied last range first, so that earlier indices stay valid.
void finish(RowDiff& diff) {
    std::reverse(diff.removed.begin(), diff.removed.end());
}

}  // namespace telvix::process::detail
