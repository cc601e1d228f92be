#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace telvix::monitor {

// The names pci.ids gives a vendor and one of its devices; either may be unlisted.
struct PciNames {
    std::optional<std::string> vendor;
    std::optional<std::string> device;

    friend bool operator==(const PciNames&, const PciNames&) = default;
};

// Looks the ids up in the text of a pci.ids file: "vvvv  Vendor name" lines, each followed by
// its devices as "\tdddd  Device name" (subsystems, "\t\t", and the classes after "C " are
// skipped).
PciNames lookUpPciNames(std::string_view text, std::uint16_t vendor, std::uint16_t device);

// A GPU's name: the device's from the first of these pci.ids files that lists it, with the
// vendor's where only that is listed; its ids ("1002:73bf") where none does.
std::string gpuName(std::span<const std::filesystem::path> pciIdsFiles, std::uint16_t vendor,
                    std::uint16_t device);

}  // namespace telvix::monitor
