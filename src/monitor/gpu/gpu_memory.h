#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace telvix::monitor {

// The memory one DRM client holds, as its driver reports it in /proc/PID/fdinfo/FD.
struct DrmClientMemory {
    std::string pdev;      // the GPU's PCI address, "0000:03:00.0"
    std::string clientId;  // the same for every descriptor of one client
    std::uint64_t bytes = 0;

    friend bool operator==(const DrmClientMemory&, const DrmClientMemory&) = default;
};

// The DRM keys of an fdinfo text: "drm-pdev:", "drm-client-id:" and the memory of each region,
// "drm-memory-<region>: <n> [KiB|MiB]" (or, from drivers that report only those,
// "drm-resident-<region>"), summed over the regions. None when the descriptor is not a DRM
// client's or its driver reports no memory.
std::optional<DrmClientMemory> parseDrmFdinfo(std::string_view text);

// A process's memory on one GPU.
struct ProcessGpuMemory {
    int pid = 0;
    std::string command;  // its comm
    std::string pdev;
    std::uint64_t bytes = 0;

    friend bool operator==(const ProcessGpuMemory&, const ProcessGpuMemory&) = default;
};

// The processes under a /proc root holding GPU memory, largest first: of those whose
// descriptors this user may read, those that have a /dev/dri device open whose driver reports
// its memory. A client reached through several descriptors counts once. Listing every
// descriptor of every process costs most of a second on a machine of thousands of processes,
// so a process seen without a GPU descriptor is looked at again only every kRecheck scans; one
// that opens its GPU late is found within that many. Used by one thread.
class GpuMemoryScanner {
public:
    static constexpr unsigned kRecheck = 16;

    explicit GpuMemoryScanner(std::filesystem::path procRoot);

    std::vector<ProcessGpuMemory> scan();

private:
    std::filesystem::path m_procRoot;
    std::unordered_map<int, bool> m_usesGpu;  // by PID, as last looked at
    unsigned m_scans = 0;
};

}  // namespace telvix::monitor
