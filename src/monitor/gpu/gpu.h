#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace telvix::monitor {

// One GPU at one reading; a value it does not report stays unset.
struct GpuReading {
    std::string id = {};      // "card0" for a card of the kernel's, "nvidia0" for one of NVML's
    std::string name = {};    // from pci.ids or NVML; the PCI ids ("1002:73bf") where neither knows
    std::string driver = {};  // "amdgpu", "i915", "xe", "nvidia"
    std::string pciAddress = {};             // "0000:03:00.0"; empty where unknown
    std::optional<double> busyPercent = {};  // 0..100
    std::string busyUnavailable = {};        // why the busy share is missing: "not available: …"
    std::optional<std::uint64_t> memoryUsed = {};  // bytes of the GPU's own memory
    std::optional<std::uint64_t> memoryTotal = {};
    std::optional<double> celsius = {};
    std::optional<double> watts = {};

    friend bool operator==(const GpuReading&, const GpuReading&) = default;
};

using GpuList = std::vector<GpuReading>;

}  // namespace telvix::monitor
