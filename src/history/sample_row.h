#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/timestamp.h"
#include "monitor/stats.h"

namespace telvix::history {

// The readings a sample may carry; a machine without swap, disks or sensors leaves some out.
enum class Value : std::size_t {
    Cpu,          // busy percentage, 0..100
    Ram,          // memory used percentage, 0..100
    Swap,         // swap used percentage, 0..100
    NetUp,        // bytes sent per second
    NetDown,      // bytes received per second
    DiskRead,     // bytes read per second, all disks
    DiskWrite,    // bytes written per second, all disks
    Temperature,  // hottest sensor, degrees Celsius
};

inline constexpr std::size_t kValueCount = 8;

// Column-name stem of each value, in the order of Value; also the CSV header names.
inline constexpr std::array<std::string_view, kValueCount> kValueNames{
    "cpu_pct",      "ram_pct",       "swap_pct",       "net_up_bps",
    "net_down_bps", "disk_read_bps", "disk_write_bps", "temp_c"};

// One recorded sample: its time stamp and whichever readings it has.
struct SampleRow {
    common::Timestamp TS;
    std::array<std::optional<double>, kValueCount> values{};

    std::optional<double>& operator[](Value v) { return values[static_cast<std::size_t>(v)]; }
    const std::optional<double>& operator[](Value v) const {
        return values[static_cast<std::size_t>(v)];
    }
};

// The row a telemetry sample is recorded as, by the window and by telvix serve alike; swap is
// no part of the sample and is left to the caller.
SampleRow sampleRowOf(const monitor::Stats& sample);

// Average, minimum and maximum of one value over the samples that had it.
struct Spread {
    double avg = 0;
    double min = 0;
    double max = 0;

    friend bool operator==(const Spread&, const Spread&) = default;
};

// The samples of one minute (UTC minute boundaries, so every zone agrees on them).
struct MinuteRow {
    common::Timestamp start;  // the minute's first instant, with the offset of its samples
    std::int64_t samples = 0;
    std::int64_t lastSampleId = 0;  // the newest raw sample folded in
    std::array<std::optional<Spread>, kValueCount> values{};

    const std::optional<Spread>& operator[](Value v) const {
        return values[static_cast<std::size_t>(v)];
    }
};

}  // namespace telvix::history
