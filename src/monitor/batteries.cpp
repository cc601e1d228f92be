/*
 * Turns the power_supply folders under a /sys root into one reading per battery and four metrics
 * for all batteries together. A call to read goes to the files only when the last reading has aged
 * out, and otherwise hands back the kept results. A fresh reading parses the folders, sorts the
 * batteries by name, smooths each usable rate against the one kept from earlier readings and feeds
 * a running total that yields the combined figures. Missing or malformed files travel as empty
 * optionals rather than as zeros.
 */
#include "monitor/batteries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

#include "monitor/kernel_file.h"
#include "monitor/stats.h"

namespace telvix::monitor {
namespace {

// A whole number the kernel writes in a power_supply file; none for anything else.
std::optional<double> number(const std::filesystem::path& file) {
    const std::string text = readSysValue(file);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "-1500" gives -1500, while "12 mW", an empty text and a
    // value beyond 64 bits give none.
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return static_cast<double>(value);
}

// The scale takes out the micro-units: 1,500,000 µA times 12,000,000 µV is 1.8e13, which 1e-12
// turns into 18 W and 1e-6 into 18,000,000 µW.
std::optional<double> product(const std::optional<double>& a, const std::optional<double>& b,
                              double scale) {
    if (!a || !b) {
        return std::nullopt;
    }
    return *a * *b * scale;
}

// A zero divisor counts as unknown, so a full amount or a voltage of 0 gives no figure instead of
// an infinite one.
std::optional<double> quotient(const std::optional<double>& a, const std::optional<double>& b,
                               double scale) {
    if (!a || !b || *b == 0) {
        return std::nullopt;
    }
    return *a / *b * scale;
}

// The sign can go because the direction of flow is taken from the battery's status alone.
std::optional<double> positive(std::optional<double> value) {
    if (value) {
        *value = std::abs(*value);
    }
    return value;
}

// The measured amounts come before the firmware's percentage: 30 of 40 Wh gives 75 whatever
// capacity says. Capacity steps in when an amount is missing or full is 0, and the clamp holds
// back a battery that reports more than its full amount.
std::optional<double> chargeOf(const BatteryFiles& battery) {
    if (const auto share = quotient(battery.now, battery.full, 100)) {
        return std::clamp(*share, 0.0, 100.0);
    }
    if (battery.capacityPct) {
        return std::clamp(*battery.capacityPct, 0.0, 100.0);
    }
    return std::nullopt;
}

// The batteries as one: their amounts and rates add up where all count in the same unit. Two
// batteries often take turns, one idle while the other discharges, so the time left is all
// that remains over the rate of those in use.
class Together {
public:
    void add(const BatteryFiles& battery, const std::optional<double>& rate) {
        // Once two batteries differ in unit this stays false, so overwriting m_inEnergy with the
        // latest battery's unit below loses nothing.
        m_sameUnit = m_sameUnit && (m_count == 0 || battery.inEnergy == m_inEnergy);
        m_inEnergy = battery.inEnergy;
        ++m_count;
        if (battery.now && battery.full) {
            m_now += *battery.now;
            m_full += *battery.full;
        } else {
            // A single battery without both amounts spoils the sums for all, since a total that
            // left it out would pass for the whole.
            m_amountsKnown = false;
        }
        if (battery.powerW) {
            // Power is in watts for either unit, so it adds up even where the amounts do not;
            // batteries without a figure are left out, and the sum stays none if no battery has
            // one.
            m_power = m_power.value_or(0) + *battery.powerW;
        }
        if (rate && battery.status == BatteryStatus::Discharging) {
            m_discharging += *rate;
        } else if (rate && battery.status == BatteryStatus::Charging) {
            m_charging += *rate;
        }
    }

    // Expects every battery to have been added and readings to describe the same ones. Without
    // usable sums a lone battery still passes on its own charge, which may be the firmware's
    // percentage; several batteries then get no common charge, and times are not given at all.
    void into(MetricValues& values, const std::vector<BatteryReading>& readings) const {
        values[Metric::BatteryPower] = m_power;
        const bool amounts = m_sameUnit && m_amountsKnown && m_full > 0;
        if (amounts) {
            values[Metric::BatteryCharge] = std::clamp(m_now / m_full * 100, 0.0, 100.0);
        } else if (readings.size() == 1) {
            values[Metric::BatteryCharge] = readings.front().chargePct;
        }
        if (!amounts) {
            return;
        }
        // Discharging wins if both directions occur. With 20 and 30 Wh left and only one battery
        // giving 10 W, the time is 50 / 10 * 3600 = 18000 seconds, five hours.
        if (m_discharging > 0) {
            values[Metric::BatteryTimeToEmpty] = m_now / m_discharging * 3600;
        } else if (m_charging > 0) {
            values[Metric::BatteryTimeToFull] = std::max(m_full - m_now, 0.0) / m_charging * 3600;
        }
    }

private:
    std::size_t m_count = 0;
    bool m_inEnergy = false;
    bool m_sameUnit = true;
    bool m_amountsKnown = true;
    double m_now = 0;
    double m_full = 0;
    double m_discharging = 0;
    double m_charging = 0;
    std::optional<double> m_power;
};

}  // namespace

BatteryStatus batteryStatusOf(std::string_view word) {
    if (word == "Charging") {
        return BatteryStatus::Charging;
    }
    if (word == "Discharging") {
        return BatteryStatus::Discharging;
    }
    if (word == "Not charging") {
        return BatteryStatus::NotCharging;
    }
    if (word == "Full") {
        return BatteryStatus::Full;
    }
    return BatteryStatus::Unknown;
}

std::string_view statusName(BatteryStatus status) {
    switch (status) {
        case BatteryStatus::Charging:
            return "charging";
        case BatteryStatus::Discharging:
            return "discharging";
        case BatteryStatus::NotCharging:
            return "not charging";
        case BatteryStatus::Full:
            return "full";
        case BatteryStatus::Unknown:
            break;
    }
    return "unknown";
}

// Documentation/ABI/testing/sysfs-class-power: energy_* in µWh, power_now in µW, charge_* in
// µAh, current_now in µA, voltage_now in µV, capacity in percent.
std::optional<BatteryFiles> readBatteryFiles(const std::filesystem::path& folder) {
    // Only an explicit "Device" or "0" rules a battery out, so one whose folder has no scope or
    // present file is kept.
    if (readSysValue(folder / "type") != "Battery" || readSysValue(folder / "scope") == "Device" ||
        readSysValue(folder / "present") == "0") {
        return std::nullopt;
    }
    BatteryFiles battery;
    battery.name = folder.filename().string();
    battery.status = batteryStatusOf(readSysValue(folder / "status"));
    battery.capacityPct = number(folder / "capacity");
    const auto power = positive(number(folder / "power_now"));
    const auto current = positive(number(folder / "current_now"));
    const auto voltage = number(folder / "voltage_now");
    battery.powerW = power ? std::optional(*power / 1e6) : product(current, voltage, 1e-12);
    // Energy is preferred where a battery offers both kinds of file. The amounts and the rate must
    // come from the same branch, or the later divisions would mix µWh with µA.
    if (const auto energy = number(folder / "energy_now")) {
        battery.inEnergy = true;
        battery.now = energy;
        battery.full = number(folder / "energy_full");
        battery.design = number(folder / "energy_full_design");
        battery.rate = power ? power : product(current, voltage, 1e-6);
    } else if (const auto charge = number(folder / "charge_now")) {
        battery.now = charge;
        battery.full = number(folder / "charge_full");
        battery.design = number(folder / "charge_full_design");
        // The inverse of the conversion above: 18,000,000 µW over 12,000,000 µV is 1.5, and 1e6
        // makes it 1,500,000 µA.
        battery.rate = current ? current : quotient(power, voltage, 1e6);
    }
    return battery;
}

BatteryReader::BatteryReader(std::filesystem::path sysRoot)
    : m_folder(std::move(sysRoot) / "class" / "power_supply") {}

// Nothing to prepare: the files hold rates rather than running counters, and the smoothing starts
// from the first rate as it is.
void BatteryReader::baseline(Clock::time_point /*at*/) {}

// Needs battery.rate to be set, which readFiles checks. Both the kept and the new rate are above
// zero there, so the mix is too and can be divided by.
double BatteryReader::smoothedRate(const BatteryFiles& battery, Clock::time_point at) {
    const auto kept = std::find_if(m_rates.begin(), m_rates.end(),
                                   [&](const Smoothed& s) { return s.name == battery.name; });
    if (kept == m_rates.end()) {
        m_rates.push_back({battery.name, battery.status, *battery.rate, at});
        return *battery.rate;
    }
    // A rate of the other direction means nothing for this one: the smoothing starts afresh.
    if (kept->status != battery.status) {
        *kept = {battery.name, battery.status, *battery.rate, at};
        return *battery.rate;
    }
    // The weight follows the time passed, so uneven gaps between readings smooth alike. After 5
    // seconds it is 1 - exp(-5/15), about 0.28, and a step from 10 W to 20 W shows as 12.8 W. A
    // clock that went back counts as no time, which leaves the kept rate unchanged.
    const double seconds = std::max(std::chrono::duration<double>(at - kept->at).count(), 0.0);
    const double weight =
        1 - std::exp(-seconds / std::chrono::duration<double>(kBatteryRateSmoothing).count());
    kept->rate += (*battery.rate - kept->rate) * weight;
    kept->at = at;
    return kept->rate;
}

void BatteryReader::read(MetricValues& values, Devices& devices, Clock::time_point at) {
    // A time before the last reading also forces a new one; otherwise the old values would stay
    // until the clock caught up.
    if (!m_readAt || at - *m_readAt >= kBatteryPeriod || at < *m_readAt) {
        readFiles(at);
    }
    for (const Metric metric : {Metric::BatteryCharge, Metric::BatteryPower,
                                Metric::BatteryTimeToEmpty, Metric::BatteryTimeToFull}) {
        values[metric] = m_values[metric];
    }
    devices.batteries = m_batteries;
}

void BatteryReader::readFiles(Clock::time_point at) {
    // Set before the files are looked at, so a machine without batteries also waits a full period
    // before the next try.
    m_readAt = at;
    m_values = {};
    m_batteries.clear();
    std::vector<BatteryFiles> batteries;
    std::error_code error;
    // With the error code a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        if (auto battery = readBatteryFiles(entry.path())) {
            batteries.push_back(std::move(*battery));
        }
    }
    if (batteries.empty()) {
        m_rates.clear();
        return;
    }
    std::sort(batteries.begin(), batteries.end(),
              [](const BatteryFiles& a, const BatteryFiles& b) { return a.name < b.name; });
    // A battery that is gone or has no current flowing loses its kept rate, so its next use starts
    // from the fresh rate and not from one left over from before the pause.
    std::erase_if(m_rates, [&](const Smoothed& s) {
        return std::none_of(batteries.begin(), batteries.end(), [&](const BatteryFiles& b) {
            return b.name == s.name && b.rate && *b.rate > 0;
        });
    });

    Together together;
    for (const BatteryFiles& battery : batteries) {
        BatteryReading reading;
        reading.name = battery.name;
        reading.status = battery.status;
        reading.chargePct = chargeOf(battery);
        reading.powerW = battery.powerW;
        reading.healthPct = quotient(battery.full, battery.design, 100);
        std::optional<double> rate;
        if (battery.rate && *battery.rate > 0 && battery.now) {
            rate = smoothedRate(battery, at);
            if (battery.status == BatteryStatus::Discharging) {
                reading.secondsToEmpty = *battery.now / *rate * 3600;
            } else if (battery.status == BatteryStatus::Charging && battery.full) {
                reading.secondsToFull = std::max(*battery.full - *battery.now, 0.0) / *rate * 3600;
            }
        }
        together.add(battery, rate);
        m_batteries.push_back(std::move(reading));
    }
    together.into(m_values, m_batteries);
}

}  // namespace telvix::monitor
