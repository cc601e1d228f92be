#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/readings.h"

namespace telvix::monitor {

// Reads the kernel's files under a root folder ("/proc" normally, a fixture folder in tests).
// Keeps the previous whole-machine and per-CPU time readings, both first taken at
// construction; one lock serialises them, so any thread may call.
class ProcReader {
public:
    explicit ProcReader(std::filesystem::path root = "/proc");

    const std::filesystem::path& root() const { return m_root; }
    // The whole text of a file below the root ("stat", "net/dev", "1234/status"); none when it
    // cannot be opened or read.
    std::optional<std::string> read(std::string_view relative) const;

    // Whole-machine busy percentage since the previous whole-machine reading: one value.
    std::optional<std::vector<double>> cpuPercent();
    // Busy percentage of every CPU since the previous per-CPU reading, in the kernel's order.
    // Fails when the CPU count changed; the reading still becomes the previous one.
    std::optional<std::vector<double>> perCpuPercent();
    // Used memory percentage: (MemTotal - MemFree - Buffers - Cached - SReclaimable) / MemTotal.
    std::optional<double> memoryUsedPercent();
    // Byte totals over every interface but loopback.
    std::optional<NetTotals> netTotals();

private:
    const std::filesystem::path m_root;

    std::mutex m_mutex;
    std::optional<CpuTimes> m_lastTotal;                // guarded by m_mutex
    std::optional<std::vector<CpuTimes>> m_lastPerCpu;  // guarded by m_mutex
};

// The reader of the real /proc shared by the whole process.
ProcReader& systemReader();

}  // namespace telvix::monitor
