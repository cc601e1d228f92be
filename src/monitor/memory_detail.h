#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "common/error.h"

namespace telvix::monitor {

// Memory and swap in bytes. Used memory follows the sampler's percentage: MemTotal - MemFree -
// Buffers - Cached - SReclaimable; used swap is SwapTotal - SwapFree.
struct MemoryDetail {
    std::uint64_t memTotal = 0;
    std::uint64_t memUsed = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapUsed = 0;

    friend bool operator==(const MemoryDetail&, const MemoryDetail&) = default;
};

std::expected<MemoryDetail, common::Error> parseMemoryDetail(std::string_view meminfo);

// /proc/meminfo under a root folder ("/proc" normally). Any thread may call.
std::expected<MemoryDetail, common::Error> readMemoryDetail(
    const std::filesystem::path& procRoot = "/proc");

}  // namespace telvix::monitor
