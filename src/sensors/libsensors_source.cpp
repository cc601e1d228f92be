#include "sensors/libsensors_source.h"

#include <sensors/error.h>
#include <sensors/sensors.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace telvix::sensors {
namespace {

std::mutex libraryMutex;
bool libraryOpen = false;  // guarded by libraryMutex

std::optional<double> value(const sensors_chip_name* chip, const sensors_feature* feature,
                            sensors_subfeature_type type) {
    const auto* sub = sensors_get_subfeature(chip, feature, type);
    double reading = 0;
    if (sub == nullptr || (sub->flags & SENSORS_MODE_R) == 0 ||
        sensors_get_value(chip, sub->number, &reading) != 0) {
        return std::nullopt;
    }
    return reading;
}

}  // namespace

std::expected<std::unique_ptr<LibsensorsSource>, common::Error> LibsensorsSource::open(
    const std::optional<std::filesystem::path>& config) {
    std::lock_guard lock(libraryMutex);
    if (libraryOpen) {
        return std::unexpected(common::Error{"libsensors is already open"});
    }
    std::FILE* file = nullptr;
    if (config) {
        file = std::fopen(config->c_str(), "re");
        if (file == nullptr) {
            return std::unexpected(common::Error{config->string() + ": " + std::strerror(errno)});
        }
    }
    const int result = sensors_init(file);
    if (file != nullptr) {
        std::fclose(file);
    }
    if (result != 0) {
        sensors_cleanup();
        return std::unexpected(
            common::Error{std::string("libsensors: ") + sensors_strerror(result)});
    }
    libraryOpen = true;
    return std::unique_ptr<LibsensorsSource>(new LibsensorsSource);
}

LibsensorsSource::~LibsensorsSource() {
    std::lock_guard lock(libraryMutex);
    sensors_cleanup();
    libraryOpen = false;
}

std::expected<std::vector<Temperature>, common::Error> LibsensorsSource::read() {
    std::lock_guard lock(libraryMutex);
    std::vector<Temperature> temperatures;
    int chipIndex = 0;
    while (const auto* chip = sensors_get_detected_chips(nullptr, &chipIndex)) {
        std::array<char, 256> name{};
        if (sensors_snprintf_chip_name(name.data(), name.size(), chip) < 0) {
            continue;
        }
        int featureIndex = 0;
        while (const auto* feature = sensors_get_features(chip, &featureIndex)) {
            if (feature->type != SENSORS_FEATURE_TEMP) {
                continue;
            }
            Temperature t;
            t.chip = name.data();
            if (char* label = sensors_get_label(chip, feature)) {
                t.label = label;
                std::free(label);
            } else {
                t.label = feature->name;
            }
            t.current = value(chip, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
            t.high = value(chip, feature, SENSORS_SUBFEATURE_TEMP_MAX);
            t.critical = value(chip, feature, SENSORS_SUBFEATURE_TEMP_CRIT);
            t.cpu = isCpuChip(chip->prefix);
            temperatures.push_back(std::move(t));
        }
    }
    return temperatures;
}

}  // namespace telvix::sensors
