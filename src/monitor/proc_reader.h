#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/kernel_file.h"
#include "monitor/readings.h"

namespace telvix::monitor {

// Busy percentages, 0..100, since the previous reading of /proc/stat.
struct CpuPercents {
    std::optional<double> machine;              // the whole machine
    std::optional<std::vector<double>> perCpu;  // every CPU, in the kernel's order
};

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

    // One read of /proc/stat serves both figures. Each part is missing when its lines do not
    // parse or no earlier reading of that part exists; a per-CPU part also when the CPU count
    // changed. Every part that parsed becomes the previous reading.
    CpuPercents cpuPercents();
    // Used memory percentage: (MemTotal - MemFree - Buffers - Cached - SReclaimable) / MemTotal.
    std::optional<double> memoryUsedPercent();
    // Byte totals over every interface but loopback.
    std::optional<NetTotals> netTotals();

private:
    const std::filesystem::path m_root;

    std::mutex m_mutex;
    KernelFile m_stat;                                  // guarded by m_mutex
    std::optional<CpuTimes> m_lastTotal;                // guarded by m_mutex
    std::optional<std::vector<CpuTimes>> m_lastPerCpu;  // guarded by m_mutex
};

// The reader of the real /proc shared by the whole process.
ProcReader& systemReader();

}  // namespace telvix::monitor
