/*
 * Converts the kernel's meminfo figures from kB to bytes and derives used memory and swap from
 * them. Reading the file and parsing its text are separate steps, so the parser works on any text.
 * All seven figures are required, and the first missing or oversized one is named in the error.
 */
#include "monitor/memory_detail.h"

#include <array>
#include <cstdint>
#include <string>

#include "monitor/kernel_file.h"
#include "monitor/proc_parse.h"

namespace telvix::monitor {

std::expected<MemoryDetail, common::Error> parseMemoryDetail(std::string_view meminfo) {
    using Key = MeminfoFigures::Key;
    const auto figures = parseMeminfo(meminfo);
    if (!figures) {
        return std::unexpected(common::Error{"meminfo: a figure is not a number of kB"});
    }
    // Indexed together with kib, so the names must stay in the order of the figures there;
    // otherwise an error would name the wrong one.
    constexpr std::array<const char*, MeminfoFigures::Count> names = {
        "MemTotal", "MemFree", "Buffers", "Cached", "SReclaimable", "SwapTotal", "SwapFree"};
    for (std::size_t i = 0; i < MeminfoFigures::Count; ++i) {
        if (!figures->kib[i]) {
            return std::unexpected(common::Error{std::string("meminfo: no ") + names[i]});
        }
        // Keeps the multiplication by 1024 below from wrapping for any single figure.
        if (*figures->kib[i] > UINT64_MAX / 1024) {
            return std::unexpected(common::Error{std::string("meminfo: too large: ") + names[i]});
        }
    }
    // Dereferences without a check, which the loop above makes valid. 2097148 kB becomes
    // 2147479552 bytes.
    const auto get = [&](Key key) { return *(*figures)[key] * 1024; };
    // Figures are sampled one after another, so on a busy machine they need not add up.
    const auto less = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    MemoryDetail detail;
    detail.memTotal = get(Key::MemTotal);
    detail.memUsed = less(detail.memTotal, get(Key::MemFree) + get(Key::Buffers) +
                                               get(Key::Cached) + get(Key::SReclaimable));
    detail.swapTotal = get(Key::SwapTotal);
    detail.swapUsed = less(detail.swapTotal, get(Key::SwapFree));
    return detail;
}

std::expected<MemoryDetail, common::Error> readMemoryDetail(const std::filesystem::path& procRoot) {
    const auto path = procRoot / "meminfo";
    const auto text = readKernelFile(path);
    if (!text) {
        return std::unexpected(common::Error{path.string() + ": cannot be read"});
    }
    return parseMemoryDetail(*text);
}

}  // namespace telvix::monitor
