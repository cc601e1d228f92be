#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace telvix::monitor {

// One temperature input as a sample carries it, in degrees Celsius.
struct TemperatureReading {
    std::string chip;   // "coretemp-isa-0000"
    std::string label;  // "Package id 0"
    double celsius = 0;
    bool cpu = false;  // the chip measures a processor

    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};

using TemperatureList = std::vector<TemperatureReading>;

// The hottest processor reading.
std::optional<double> hottestCpu(const TemperatureList& readings);

enum class SensorKind { Fan, Voltage, Power, Current };

// One fan, voltage, power or current input as a sample carries it, in RPM, volts, watts or
// amperes.
struct SensorReading {
    std::string chip;  // "nct6798-isa-0290"
    std::string label;
    SensorKind kind = SensorKind::Fan;
    double value = 0;

    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

using SensorList = std::vector<SensorReading>;

// The fastest fan's speed.
std::optional<double> fastestFan(const SensorList& readings);

// What one look at the sensors found.
struct SensorSample {
    TemperatureList temperatures;
    SensorList others;  // fans, voltages, power and current
};

// The latest readings of a collector that reads the sensors on a slower period of its own,
// for the samples taken meanwhile: a reading joins the samples of the next few seconds. Any
// thread.
class SensorSlot {
public:
    using Clock = std::chrono::steady_clock;
    // Readings come every 2 s; one older than two of those periods has stopped.
    static constexpr auto kLifetime = std::chrono::seconds(5);

    void store(TemperatureList temperatures, Clock::time_point at, SensorList others = {});
    // The readings stored within kLifetime before at; none otherwise.
    std::shared_ptr<const SensorSample> load(Clock::time_point at) const;

private:
    mutable std::mutex m_mutex;  // guards the two below
    std::shared_ptr<const SensorSample> m_readings;
    Clock::time_point m_at;
};

}  // namespace telvix::monitor
