#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/metric_reader.h"

namespace telvix::monitor {

enum class BatteryStatus { Unknown, Charging, Discharging, NotCharging, Full };

// The status file's word ("Charging", "Not charging"); Unknown for any other.
BatteryStatus batteryStatusOf(std::string_view word);
// The lower-case name scrapes and the status line use: "charging", "not charging".
std::string_view statusName(BatteryStatus status);

// What the files of one battery under /sys/class/power_supply say. The amounts are in the
// battery's own unit, µWh (energy_*) or µAh (charge_*), and the rate in the matching µW or µA,
// so that their ratios need no voltage. Each is none where its file is missing or unreadable.
struct BatteryFiles {
    std::string name;  // the folder: "BAT0"
    BatteryStatus status = BatteryStatus::Unknown;
    std::optional<double> capacityPct;  // the firmware's own figure, 0..100
    bool inEnergy = false;              // µWh and µW rather than µAh and µA
    std::optional<double> now;
    std::optional<double> full;
    std::optional<double> design;
    std::optional<double> rate;  // always positive: some drivers sign it by its direction
    std::optional<double> powerW;

    friend bool operator==(const BatteryFiles&, const BatteryFiles&) = default;
};

// The battery in this power_supply folder; none for a mains or USB supply, a battery of a
// peripheral (a mouse: scope "Device") or an empty bay.
std::optional<BatteryFiles> readBatteryFiles(const std::filesystem::path& folder);

// One battery as a sample carries it.
struct BatteryReading {
    std::string name;
    BatteryStatus status = BatteryStatus::Unknown;
    std::optional<double> chargePct;  // 0..100
    std::optional<double> powerW;     // as read this period
    // From the remaining amount and the rate smoothed over the last samples; none while the
    // battery is neither charging nor discharging or the rate is unknown.
    std::optional<double> secondsToEmpty;
    std::optional<double> secondsToFull;
    std::optional<double> healthPct;  // full against design; above 100 for a new battery

    friend bool operator==(const BatteryReading&, const BatteryReading&) = default;
};

// How long a change of rate takes to show in the times, about: the time constant of the
// smoothing. Firmware updates its rate every few seconds and in steps.
inline constexpr std::chrono::seconds kBatteryRateSmoothing{15};

// How often the batteries' files are read. Behind many of them the firmware answers (an ACPI
// method call, a few milliseconds on some laptops), and the kernel caches its answer for a
// second; the samples between take the last reading.
inline constexpr std::chrono::seconds kBatteryPeriod{5};

// The machine's batteries under a /sys root, in the order of their names, and their charge
// and power together, read every kBatteryPeriod. A machine on mains alone has none, and its
// values stay unset.
class BatteryReader final : public MetricReader {
public:
    explicit BatteryReader(std::filesystem::path sysRoot);

    void baseline(Clock::time_point at) override;
    void read(MetricValues& values, Devices& devices, Clock::time_point at) override;

private:
    struct Smoothed {
        std::string name;
        BatteryStatus status;
        double rate;
        Clock::time_point at;
    };

    double smoothedRate(const BatteryFiles& battery, Clock::time_point at);
    void readFiles(Clock::time_point at);

    std::filesystem::path m_folder;
    std::vector<Smoothed> m_rates;  // one per battery with a rate, by name
    std::optional<Clock::time_point> m_readAt;
    MetricValues m_values;  // the last reading's, its battery metrics only
    std::vector<BatteryReading> m_batteries;
};

}  // namespace telvix::monitor
