/*
 * Turns a PCI vendor and device id into a readable name by scanning pci.ids text line by line. The
 * scan is a small state machine: an unindented line may open the wanted vendor, and only then are
 * lines with one tab compared with the device id. The names are copied out of the text, so they
 * outlive the file's contents.
 */
#include "monitor/gpu/pci_ids.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/tokens.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

// "1002  Advanced Micro Devices" -> the id and the name after its two spaces.
std::optional<std::pair<std::uint16_t, std::string_view>> idAndName(std::string_view line) {
    // Six characters are the four digits and two spaces, so "1002  " passes with an empty name.
    if (line.size() < 6 || line.substr(4, 2) != "  ") {
        return std::nullopt;
    }
    std::uint16_t id = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + 4, id, 16);
    // from_chars stops at the first character that is no hex digit: "10g2" parses as 0x10 but ends
    // early and is refused.
    if (ec != std::errc{} || ptr != line.data() + 4) {
        return std::nullopt;
    }
    return std::pair{id, line.substr(6)};
}

std::string hex4(std::uint16_t id) {
    // Four digits and the terminator; a 16-bit id never needs more, and 0x2f is padded to "002f".
    char text[5];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
    return text;
}

}  // namespace

PciNames lookUpPciNames(std::string_view text, std::uint16_t vendor, std::uint16_t device) {
    PciNames names;
    bool inVendor = false;
    while (!text.empty()) {
        const std::string_view line = common::nextLine(text);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() != '\t') {
            // Once the vendor was found, the next unindented line ends its block, so a device id
            // is never matched under another vendor.
            if (inVendor || line.starts_with("C ")) {
                break;  // past the vendor's devices, or into the classes that follow all vendors
            }
            const auto entry = idAndName(line);
            if (entry && entry->first == vendor) {
                names.vendor = std::string(entry->second);
                inVendor = true;
            }
            continue;
        }
        if (!inVendor || line.size() < 2 || line[1] == '\t') {
            continue;
        }
        const auto entry = idAndName(line.substr(1));
        if (entry && entry->first == device) {
            names.device = std::string(entry->second);
            break;
        }
    }
    return names;
}

// Files are tried in order, and one that cannot be read is passed over. The first that lists the
// vendor settles the name, with or without the device.
std::string gpuName(std::span<const std::filesystem::path> pciIdsFiles, std::uint16_t vendor,
                    std::uint16_t device) {
    for (const auto& file : pciIdsFiles) {
        const auto text = readKernelFile(file);
        if (!text) {
            continue;
        }
        const PciNames names = lookUpPciNames(*text, vendor, device);
        if (names.device) {
            return *names.device;
        }
        if (names.vendor) {
            return *names.vendor + " " + hex4(device);
        }
    }
    return hex4(vendor) + ":" + hex4(device);
}

}  // namespace telvix::monitor
