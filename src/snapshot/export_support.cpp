#include "snapshot/export_support.h"

#include <sys/mman.h>

#include <cstdint>

namespace telvix::snapshot {
namespace {

constexpr std::size_t kPageSize = 4096;
// Below this the few page faults do not matter.
constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

}  // namespace

void reserveDocument(std::string& doc, std::size_t size) {
    doc.reserve(size);
    if (doc.capacity() < kHugePageWorthy) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(doc.data());
    const std::uintptr_t first = (start + kPageSize - 1) & ~(kPageSize - 1);
    const std::uintptr_t end = (start + doc.capacity()) & ~(kPageSize - 1);
    // Only a hint: without huge pages the buffer works the same, just slower to fill.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace telvix::snapshot
