/*
 * Finds the graphics cards under a sysfs root and reads their load, memory, temperature and power
 * from small text files. findDrmCards keeps the cardN entries whose driver is read here; a
 * DrmCardReader then takes one of these descriptions, settles on its temperature file once, and
 * asks for the values again at each read. What is missing or does not parse becomes an empty
 * optional or path, so the reading merely lacks that value. Power may come from an energy counter,
 * and then it depends on the previous call.
 */
#include "monitor/gpu/drm_cards.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

namespace fs = std::filesystem;

// The whole text must be a number: from_chars stops at the first character it cannot use, so
// "12abc" leaves ptr short of the end and gives none. So does a value too large for T, such as
// "70000" for a uint16_t.
template <typename T>
std::optional<T> number(const std::string& text, int base = 10) {
    std::string_view digits = text;
    // In base 16 from_chars takes no "0x" prefix: it would read the 0 of "0x1002" and stop at the
    // x.
    if (base == 16 && digits.starts_with("0x")) {
        digits.remove_prefix(2);
    }
    T value{};
    const auto [ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

template <typename T>
std::optional<T> numberIn(const fs::path& file) {
    return number<T>(readSysValue(file));
}

// "card0" but not "card0-DP-1" or "renderD128".
std::optional<unsigned> cardNumber(const std::string& name) {
    if (!name.starts_with("card")) {
        return std::nullopt;
    }
    return number<unsigned>(name.substr(4));
}

bool readDriver(std::string_view driver) {
    return driver == "amdgpu" || driver == "i915" || driver == "xe";
}

fs::path firstHwmon(const fs::path& device) {
    std::error_code error;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(device / "hwmon", error)) {
        found.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. The order is that of
    // text: hwmon10 comes before hwmon2.
    std::sort(found.begin(), found.end());
    return found.empty() ? fs::path{} : found.front();
}

// The edge of the die is what the driver reports as the GPU's temperature; the others
// (junction, memory) come beside it.
fs::path temperatureInput(const fs::path& hwmon) {
    if (hwmon.empty()) {
        return {};
    }
    std::error_code error;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(hwmon, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("temp") && name.ends_with("_input")) {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::string label = input.filename().string();
        // The last five characters, "input", are swapped: "temp1_input" becomes "temp1_label", the
        // file that names the same sensor.
        label.replace(label.size() - 5, 5, "label");
        if (readSysValue(hwmon / label) == "edge") {
            return input;
        }
    }
    return inputs.empty() ? fs::path{} : inputs.front();
}

}  // namespace

std::vector<DrmCard> findDrmCards(const fs::path& sysRoot) {
    std::vector<std::pair<unsigned, DrmCard>> cards;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sysRoot / "class" / "drm", error)) {
        const std::string name = entry.path().filename().string();
        const auto index = cardNumber(name);
        if (!index) {
            continue;
        }
        DrmCard card;
        card.id = name;
        card.device = entry.path() / "device";
        std::error_code ignored;
        card.driver = fs::read_symlink(card.device / "driver", ignored).filename().string();
        if (!readDriver(card.driver)) {
            continue;
        }
        const std::string vendor = readSysValue(card.device / "vendor");
        if (!vendor.empty()) {  // a PCI device: the link's last step is its address
            card.pciAddress = fs::canonical(card.device, ignored).filename().string();
        }
        card.vendor = number<std::uint16_t>(vendor, 16).value_or(0);
        card.deviceId = number<std::uint16_t>(readSysValue(card.device / "device"), 16).value_or(0);
        card.hwmon = firstHwmon(card.device);
        cards.emplace_back(*index, std::move(card));
    }
    // Sorted by number and not by name, so card10 follows card2.
    std::sort(cards.begin(), cards.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DrmCard> result;
    result.reserve(cards.size());
    for (auto& [index, card] : cards) {
        result.push_back(std::move(card));
    }
    return result;
}

// m_card is declared before m_temperature and so is initialised first; the sensor is looked up
// through m_card because the parameter has been moved from by then.
DrmCardReader::DrmCardReader(DrmCard card)
    : m_card(std::move(card)), m_temperature(temperatureInput(m_card.hwmon)) {}

void DrmCardReader::read(GpuReading& reading, Clock::time_point at) {
    if (m_card.driver == "amdgpu") {
        reading.busyPercent = numberIn<unsigned>(m_card.device / "gpu_busy_percent");
        if (reading.busyPercent) {
            reading.busyPercent = std::min(*reading.busyPercent, 100.0);
        } else {
            reading.busyUnavailable = "not available: gpu_busy_percent unreadable";
        }
        reading.memoryUsed = numberIn<std::uint64_t>(m_card.device / "mem_info_vram_used");
        reading.memoryTotal = numberIn<std::uint64_t>(m_card.device / "mem_info_vram_total");
    }
    if (!m_temperature.empty()) {
        // The file counts thousandths of a degree, 45000 for 45; the type is signed so that
        // readings below zero parse.
        if (const auto milli = numberIn<long>(m_temperature)) {
            reading.celsius = static_cast<double>(*milli) / 1000;
        }
    }
    reading.watts = watts(at);
}

std::optional<double> DrmCardReader::watts(Clock::time_point at) {
    if (m_card.hwmon.empty()) {
        return std::nullopt;
    }
    for (const char* file : {"power1_average", "power1_input"}) {
        if (const auto microwatts = numberIn<std::uint64_t>(m_card.hwmon / file)) {
            return static_cast<double>(*microwatts) / 1e6;
        }
    }
    const auto energy = numberIn<std::uint64_t>(m_card.hwmon / "energy1_input");
    std::optional<double> result;
    const double seconds = std::chrono::duration<double>(at - m_lastEnergyAt).count();
    // A counter that went back (a driver reload) gives no figure for that span.
    if (energy && m_lastEnergyUj && *energy >= *m_lastEnergyUj && seconds > 0) {
        // Microjoules to joules, then per second: 30000000 more over 2 seconds is 30 J / 2 s = 15
        // W.
        result = static_cast<double>(*energy - *m_lastEnergyUj) / 1e6 / seconds;
    }
    // Stored even when the read failed: the empty value makes the next call give none, so no
    // figure spans the gap.
    m_lastEnergyUj = energy;
    m_lastEnergyAt = at;
    return result;
}

}  // namespace telvix::monitor
