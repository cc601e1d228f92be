#include "monitor/memory_detail.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "monitor/kernel_file.h"

namespace telvix::monitor {

// /proc/meminfo, one figure a line in kB (kibibytes, whatever the unit says):
//   MemTotal:       16318604 kB
//   SwapTotal:       2097148 kB
//   SwapFree:        2097148 kB
std::expected<MemoryDetail, common::Error> parseMemoryDetail(std::string_view meminfo) {
    enum { memTotal, memFree, buffers, cached, reclaimable, swapTotal, swapFree, count };
    constexpr std::array<std::string_view, count> keys = {
        "MemTotal", "MemFree", "Buffers", "Cached", "SReclaimable", "SwapTotal", "SwapFree"};
    std::array<std::optional<std::uint64_t>, count> kib{};
    while (!meminfo.empty()) {
        const auto end = meminfo.find('\n');
        const auto line = meminfo.substr(0, end);
        meminfo.remove_prefix(end == std::string_view::npos ? meminfo.size() : end + 1);
        const auto colon = line.find(':');
        const auto key = std::find(keys.begin(), keys.end(), line.substr(0, colon));
        if (colon == std::string_view::npos || key == keys.end()) {
            continue;
        }
        auto& figure = kib[static_cast<std::size_t>(key - keys.begin())];
        if (figure) {
            continue;
        }
        auto rest = line.substr(colon + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc{} || std::string_view(ptr, rest.data() + rest.size()) != " kB" ||
            value > UINT64_MAX / 1024) {
            return std::unexpected(common::Error{"meminfo: bad figure: " + std::string(line)});
        }
        figure = value;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!kib[i]) {
            return std::unexpected(common::Error{"meminfo: no " + std::string(keys[i])});
        }
    }
    const auto get = [&](int i) { return *kib[static_cast<std::size_t>(i)] * 1024; };
    // Figures are sampled one after another, so on a busy machine they need not add up.
    const auto less = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    MemoryDetail detail;
    detail.memTotal = get(memTotal);
    detail.memUsed =
        less(detail.memTotal, get(memFree) + get(buffers) + get(cached) + get(reclaimable));
    detail.swapTotal = get(swapTotal);
    detail.swapUsed = less(detail.swapTotal, get(swapFree));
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
