#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "monitor/kernel_file.h"
#include "monitor/metric_reader.h"

namespace telvix::monitor {

// One line of a /proc/pressure file: the share of the last 10 s in which tasks stalled on the
// resource, and their stalled time since boot.
struct PressureLine {
    double avg10 = 0;           // percent
    std::uint64_t totalUs = 0;  // microseconds

    friend bool operator==(const PressureLine&, const PressureLine&) = default;
};

// "some": at least one task stalled; "full": all non-idle tasks stalled at once.
struct Pressure {
    std::optional<PressureLine> some;
    std::optional<PressureLine> full;  // missing for cpu before Linux 5.13

    friend bool operator==(const Pressure&, const Pressure&) = default;
};

// A /proc/pressure/{cpu,memory,io} file; none when no line is well-formed.
std::optional<Pressure> parsePressure(std::string_view text);

// Pressure stall information under a /proc root: the shares, the stalled time per second
// since the previous reading and the totals. A kernel without it (before 4.20, or booted with
// psi=0) has no files, and its values stay unset.
class PressureReader final : public MetricReader {
public:
    explicit PressureReader(std::filesystem::path procRoot);

    void baseline(Clock::time_point at) override;
    void read(MetricValues& values, Devices& devices, Clock::time_point at) override;

private:
    // Pressure has no device table, so the baseline needs none (and this file no sample type,
    // whose headers the fuzz build's compiler cannot read).
    void readValues(MetricValues& values, Clock::time_point at);

    // Of each resource in the order of kPressureMetrics.
    std::vector<KernelFile> m_files;
    std::array<std::optional<std::uint64_t>, kPressureMetrics.size()> m_lastUs{};
    Clock::time_point m_lastAt;
};

}  // namespace telvix::monitor
