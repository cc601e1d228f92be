#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "monitor/sensor_slot.h"

namespace telvix::sensors {

// One temperature input of a hardware monitoring chip, in degrees Celsius.
struct Temperature {
    std::string chip;               // "coretemp-isa-0000"
    std::string label;              // "Package id 0", or the user's own label
    std::optional<double> current;  // none when the input is missing or does not read
    std::optional<double> high;
    std::optional<double> critical;
    bool cpu = false;  // the chip measures a processor

    friend bool operator==(const Temperature&, const Temperature&) = default;
};

// One fan, voltage, power or current input of a hardware monitoring chip, in RPM, volts, watts
// or amperes.
struct Measurement {
    std::string chip;  // "nct6798-isa-0290"
    std::string label;
    monitor::SensorKind kind = monitor::SensorKind::Fan;
    std::optional<double> current;  // none when the input is missing or does not read
    std::optional<double> min;
    std::optional<double> max;

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

// Where sensor readings come from: the machine's chips, or fixed readings in tests and
// previews. A machine without sensors reads empty lists, not a failure. The temperatures and the
// other inputs are read apart, each from its own files.
class SensorSource {
public:
    virtual ~SensorSource() = default;
    virtual std::expected<std::vector<Temperature>, common::Error> read() = 0;
    // Fans, voltages, power and current; a source of temperatures alone has none.
    virtual std::expected<std::vector<Measurement>, common::Error> readMeasurements() { return {}; }
};

// Whether a chip of this driver name ("coretemp", "k10temp") measures a processor.
bool isCpuChip(std::string_view prefix);

// The highest current reading of a processor chip.
std::optional<double> hottestCpu(const std::vector<Temperature>& temperatures);

// The readings a sample carries: those with a current value, in their order.
monitor::TemperatureList sampleReadings(const std::vector<Temperature>& temperatures);
monitor::SensorList sampleReadings(const std::vector<Measurement>& measurements);

}  // namespace telvix::sensors
