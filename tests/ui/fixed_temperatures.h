/*
 * Gives tests a shared sensor source whose readings are set at construction, and another whose
 * opening always fails. Each opening creates a small source that refers back to the
 * FixedTemperatures object, which keeps the readings and both counters, so that object must
 * outlive the sources opened from it.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "sensors/shared_source.h"

namespace telvix::ui::testing {

// A shared sensor source over fixed readings, counting how often it opens and reads.
class FixedTemperatures {
public:
    explicit FixedTemperatures(std::vector<sensors::Temperature> readings,
                               std::vector<sensors::Measurement> measurements = {})
        : m_readings(std::move(readings)), m_measurements(std::move(measurements)) {}

    // The opening function captures this, so the object must stay where it was built; its atomic
    // members already rule out copying and moving.
    sensors::SharedSource shared{
        [this]() -> std::expected<std::unique_ptr<sensors::SensorSource>, common::Error> {
            ++opens;
            return std::make_unique<Source>(*this);
        },
        std::chrono::nanoseconds(0)};
    std::atomic<int> opens{0};
    std::atomic<int> reads{0};

private:
    class Source final : public sensors::SensorSource {
    public:
        explicit Source(FixedTemperatures& owner) : m_owner(owner) {}
        std::expected<std::vector<sensors::Temperature>, common::Error> read() override {
            ++m_owner.reads;
            return m_owner.m_readings;
        }
        // Leaves the reads counter alone: only temperature reads are counted.
        std::expected<std::vector<sensors::Measurement>, common::Error> readMeasurements()
            override {
            return m_owner.m_measurements;
        }

    private:
        FixedTemperatures& m_owner;
    };

    const std::vector<sensors::Temperature> m_readings;
    const std::vector<sensors::Measurement> m_measurements;
};

// A shared source that never opens, as on a machine where libsensors cannot start.
inline sensors::SharedSource& failingTemperatures() {
    // Built on the first call and then shared by all callers in the process.
    static sensors::SharedSource failing(
        []() -> std::expected<std::unique_ptr<sensors::SensorSource>, common::Error> {
            return std::unexpected(common::Error{"libsensors: Can't access sysfs file"});
        },
        std::chrono::nanoseconds(0));
    return failing;
}

}  // namespace telvix::ui::testing
