/*
 * Tells processor chips from others by driver name, finds the hottest processor reading, and
 * reduces full readings to what a sample carries. The functions share no state, and those that
 * take readings pass over inputs without a current value.
 */
#include "sensors/temperatures.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace telvix::sensors {

bool isCpuChip(std::string_view prefix) {
    // The match is exact, so the cpu thermal driver is listed with both an underscore and a
    // hyphen.
    constexpr std::array<std::string_view, 7> drivers = {
        "coretemp", "k10temp", "k8temp", "zenpower", "cpu_thermal", "cpu-thermal", "via_cputemp"};
    return std::find(drivers.begin(), drivers.end(), prefix) != drivers.end();
}

std::optional<double> hottestCpu(const std::vector<Temperature>& temperatures) {
    std::optional<double> hottest;
    for (const auto& t : temperatures) {
        // hottest is tested for a value before it is compared. Processor readings of 61, none and
        // 74 give 74; with no processor reading at all the result stays empty.
        if (t.cpu && t.current && (!hottest || *t.current > *hottest)) {
            hottest = t.current;
        }
    }
    return hottest;
}

monitor::TemperatureList sampleReadings(const std::vector<Temperature>& temperatures) {
    monitor::TemperatureList readings;
    for (const Temperature& t : temperatures) {
        // The limits are dropped here; only the current value goes into a sample.
        if (t.current) {
            readings.push_back(
                {.chip = t.chip, .label = t.label, .celsius = *t.current, .cpu = t.cpu});
        }
    }
    return readings;
}

monitor::SensorList sampleReadings(const std::vector<Measurement>& measurements) {
    monitor::SensorList readings;
    for (const Measurement& m : measurements) {
        if (m.current) {
            readings.push_back(
                {.chip = m.chip, .label = m.label, .kind = m.kind, .value = *m.current});
        }
    }
    return readings;
}

}  // namespace telvix::sensors
