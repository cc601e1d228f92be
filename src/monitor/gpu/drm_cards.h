#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "monitor/gpu/gpu.h"

namespace telvix::monitor {

// A GPU the kernel's DRM drivers present as /sys/class/drm/cardN.
struct DrmCard {
    std::string id;                // "card0"
    std::filesystem::path device;  // <sys>/class/drm/card0/device
    std::string pciAddress;        // "0000:03:00.0"; empty when the device is not on PCI
    std::string driver;            // "amdgpu", "i915", "xe"
    std::uint16_t vendor = 0;
    std::uint16_t deviceId = 0;
    std::filesystem::path hwmon;  // the card's hwmon folder; empty for none
};

// The cards under a /sys root whose driver is read here (amdgpu, i915, xe), in the order of
// their numbers; connectors (card0-DP-1) and render nodes are not cards.
std::vector<DrmCard> findDrmCards(const std::filesystem::path& sysRoot);

// What a card's sysfs files say of it at one reading: amdgpu's busy share and memory, and the
// temperature and power of the card's hwmon (the "edge" input where labelled, else the first;
// power1_average or power1_input, else the energy counter against its previous reading).
// Used by one thread.
class DrmCardReader {
public:
    using Clock = std::chrono::steady_clock;

    explicit DrmCardReader(DrmCard card);

    const DrmCard& card() const { return m_card; }
    // Fills the values the card's files give; leaves the others as they are.
    void read(GpuReading& reading, Clock::time_point at);

private:
    std::optional<double> watts(Clock::time_point at);

    DrmCard m_card;
    std::filesystem::path m_temperature;  // the temp*_input chosen; empty for none
    std::optional<std::uint64_t> m_lastEnergyUj;
    Clock::time_point m_lastEnergyAt;
};

}  // namespace telvix::monitor
