/*
 * Reads the machine's hardware monitoring chips through libsensors and turns their features into
 * Temperature and Measurement records. open() starts the library, the destructor shuts it down,
 * and the two read methods walk the detected chips in between. The library's state is global, so
 * one mutex guards both that state and the flag that says whether a source is open. The readers
 * share eachFeature and differ in the feature types they keep. A value that cannot be read becomes
 * an empty optional, not an error.
 */
#include "sensors/libsensors_source.h"

#include <sensors/error.h>
#include <sensors/sensors.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace telvix::sensors {
namespace {

// Taken by open(), the destructor and both readers, so no walk over the chips overlaps a start or
// a cleanup of the library.
std::mutex libraryMutex;
bool libraryOpen = false;  // guarded by libraryMutex

// Gives nullopt when the chip lacks the subfeature, when it is not marked readable, or when the
// read itself fails. The tests run in that order, so sub is not dereferenced while null.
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

std::string labelOf(const sensors_chip_name* chip, const sensors_feature* feature) {
    // The library allocates the label and leaves it to the caller to free, hence the copy before
    // the free. Without a label the feature's own name stands in.
    if (char* label = sensors_get_label(chip, feature)) {
        std::string text = label;
        std::free(label);
        return text;
    }
    return feature->name;
}

// Hands each feature of each detected chip to visit, with the chip's printable name.
template <typename Visit>
void eachFeature(const Visit& visit) {
    // libsensors keeps its place in the index variables, which must start at 0 and be left alone
    // by the loop; a null return ends each walk. featureIndex is declared inside the loop so that
    // each chip starts again at its first feature.
    int chipIndex = 0;
    while (const auto* chip = sensors_get_detected_chips(nullptr, &chipIndex)) {
        std::array<char, 256> name{};
        if (sensors_snprintf_chip_name(name.data(), name.size(), chip) < 0) {
            continue;
        }
        int featureIndex = 0;
        while (const auto* feature = sensors_get_features(chip, &featureIndex)) {
            visit(chip, name.data(), feature);
        }
    }
}

// The subfeatures of a fan, voltage, power or current input: its reading, low and high mark.
struct Kind {
    sensors_feature_type feature;
    monitor::SensorKind kind;
    sensors_subfeature_type input;
    // Power meters report an average over their own interval, some an instant reading instead.
    sensors_subfeature_type otherInput;
    sensors_subfeature_type min;
    sensors_subfeature_type max;
};

// Fan, voltage and current name the same subfeature twice, so their fallback repeats the same
// read; only power has a real alternative. Temperatures have no entry, which is why
// readMeasurements() passes them over.
constexpr std::array kKinds{
    Kind{SENSORS_FEATURE_FAN, monitor::SensorKind::Fan, SENSORS_SUBFEATURE_FAN_INPUT,
         SENSORS_SUBFEATURE_FAN_INPUT, SENSORS_SUBFEATURE_FAN_MIN, SENSORS_SUBFEATURE_FAN_MAX},
    Kind{SENSORS_FEATURE_IN, monitor::SensorKind::Voltage, SENSORS_SUBFEATURE_IN_INPUT,
         SENSORS_SUBFEATURE_IN_INPUT, SENSORS_SUBFEATURE_IN_MIN, SENSORS_SUBFEATURE_IN_MAX},
    Kind{SENSORS_FEATURE_POWER, monitor::SensorKind::Power, SENSORS_SUBFEATURE_POWER_AVERAGE,
         SENSORS_SUBFEATURE_POWER_INPUT, SENSORS_SUBFEATURE_POWER_MIN,
         SENSORS_SUBFEATURE_POWER_MAX},
    Kind{SENSORS_FEATURE_CURR, monitor::SensorKind::Current, SENSORS_SUBFEATURE_CURR_INPUT,
         SENSORS_SUBFEATURE_CURR_INPUT, SENSORS_SUBFEATURE_CURR_MIN, SENSORS_SUBFEATURE_CURR_MAX},
};

}  // namespace

std::expected<std::unique_ptr<LibsensorsSource>, common::Error> LibsensorsSource::open(
    const std::optional<std::filesystem::path>& config) {
    std::lock_guard lock(libraryMutex);
    // Tested before anything is started, so a refused open leaves the running library untouched.
    if (libraryOpen) {
        return std::unexpected(common::Error{"libsensors is already open"});
    }
    std::FILE* file = nullptr;
    if (config) {
        // The e in the mode sets close-on-exec, so a program started by this process does not
        // inherit the descriptor.
        file = std::fopen(config->c_str(), "re");
        if (file == nullptr) {
            return std::unexpected(common::Error{config->string() + ": " + std::strerror(errno)});
        }
    }
    const int result = sensors_init(file);
    // sensors_init has parsed the file when it returns and does not close it, so it is closed here
    // after success and failure alike.
    if (file != nullptr) {
        std::fclose(file);
    }
    if (result != 0) {
        // Frees whatever the failed start had set up. libraryOpen is still false, so a later
        // open() may try again.
        sensors_cleanup();
        return std::unexpected(
            common::Error{std::string("libsensors: ") + sensors_strerror(result)});
    }
    libraryOpen = true;
    return std::unique_ptr<LibsensorsSource>(new LibsensorsSource);
}

LibsensorsSource::~LibsensorsSource() {
    // The flag is cleared under the same lock as the cleanup, so an open() waiting in another
    // thread finds the library completely shut down.
    std::lock_guard lock(libraryMutex);
    sensors_cleanup();
    libraryOpen = false;
}

std::expected<std::vector<Temperature>, common::Error> LibsensorsSource::read() {
    std::lock_guard lock(libraryMutex);
    std::vector<Temperature> temperatures;
    eachFeature(
        [&](const sensors_chip_name* chip, const char* name, const sensors_feature* feature) {
            if (feature->type != SENSORS_FEATURE_TEMP) {
                return;
            }
            Temperature t;
            t.chip = name;
            t.label = labelOf(chip, feature);
            // An input that does not read leaves current empty, but the record is still added, so
            // the sensor stays visible to the caller.
            t.current = value(chip, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
            t.high = value(chip, feature, SENSORS_SUBFEATURE_TEMP_MAX);
            t.critical = value(chip, feature, SENSORS_SUBFEATURE_TEMP_CRIT);
            // The prefix is the bare driver name, "coretemp" out of "coretemp-isa-0000". isCpuChip
            // compares whole names, so the printable name would not match.
            t.cpu = isCpuChip(chip->prefix);
            temperatures.push_back(std::move(t));
        });
    return temperatures;
}

std::expected<std::vector<Measurement>, common::Error> LibsensorsSource::readMeasurements() {
    std::lock_guard lock(libraryMutex);
    std::vector<Measurement> measurements;
    eachFeature([&](const sensors_chip_name* chip, const char* name,
                    const sensors_feature* feature) {
        const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                       [&](const Kind& k) { return k.feature == feature->type; });
        if (kind == kKinds.end()) {
            return;
        }
        Measurement m;
        m.chip = name;
        m.label = labelOf(chip, feature);
        m.kind = kind->kind;
        m.current = value(chip, feature, kind->input);
        // For power, input is the average and otherInput the instant reading, so a meter without a
        // readable average still yields a value.
        if (!m.current) {
            m.current = value(chip, feature, kind->otherInput);
        }
        m.min = value(chip, feature, kind->min);
        m.max = value(chip, feature, kind->max);
        measurements.push_back(std::move(m));
    });
    return measurements;
}

}  // namespace telvix::sensors
