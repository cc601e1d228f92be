#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/error.h"
#include "sensors/temperatures.h"

namespace telvix::sensors {

// The temperature, fan, voltage, power and current inputs of every chip libsensors finds under
// /sys/class/hwmon, labelled, ignored and computed the way the user's sensors3.conf says (the same
// readings the sensors command shows). The library keeps one global state, so at most one source is
// open in the process at a time (parts that read temperatures share it through SharedSource);
// read() may be called from any one thread at a time.
class LibsensorsSource final : public SensorSource {
public:
    // The system's configuration (/etc/sensors3.conf and /etc/sensors.d) without a path.
    // Fails when another source is open or the library cannot start.
    static std::expected<std::unique_ptr<LibsensorsSource>, common::Error> open(
        const std::optional<std::filesystem::path>& config = std::nullopt);

    ~LibsensorsSource() override;
    LibsensorsSource(const LibsensorsSource&) = delete;
    LibsensorsSource& operator=(const LibsensorsSource&) = delete;

    std::expected<std::vector<Temperature>, common::Error> read() override;
    std::expected<std::vector<Measurement>, common::Error> readMeasurements() override;

private:
    LibsensorsSource() = default;
};

}  // namespace telvix::sensors
