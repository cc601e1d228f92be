#include "monitor/proc_reader.h"

#include <string>
#include <utility>

#include "monitor/kernel_file.h"
#include "monitor/proc_parse.h"

namespace telvix::monitor {
std::optional<std::string> ProcReader::read(std::string_view relative) const {
    return readKernelFile(m_root / relative);
}

ProcReader::ProcReader(std::filesystem::path root) : m_root(std::move(root)) {
    if (const auto stat = read("stat")) {
        m_lastTotal = parseCpuTotal(*stat);
        m_lastPerCpu = parsePerCpu(*stat);
    }
}

std::optional<std::vector<double>> ProcReader::cpuPercent() {
    // Read under the lock too, so readings replace one another in the order they were taken.
    std::lock_guard lock(m_mutex);
    const auto stat = read("stat");
    const auto current = stat ? parseCpuTotal(*stat) : std::nullopt;
    if (!current) {
        return std::nullopt;
    }
    const auto previous = std::exchange(m_lastTotal, current);
    if (!previous) {
        return std::nullopt;
    }
    return std::vector<double>{busyPercent(*previous, *current)};
}

std::optional<std::vector<double>> ProcReader::perCpuPercent() {
    std::lock_guard lock(m_mutex);
    const auto stat = read("stat");
    auto current = stat ? parsePerCpu(*stat) : std::nullopt;
    if (!current) {
        return std::nullopt;
    }
    const auto previous = std::exchange(m_lastPerCpu, std::move(current));
    const auto& now = *m_lastPerCpu;
    if (!previous || previous->size() != now.size()) {
        return std::nullopt;
    }
    std::vector<double> percents;
    percents.reserve(now.size());
    for (std::size_t cpu = 0; cpu < now.size(); ++cpu) {
        percents.push_back(busyPercent((*previous)[cpu], now[cpu]));
    }
    return percents;
}

std::optional<double> ProcReader::memoryUsedPercent() {
    const auto meminfo = read("meminfo");
    return meminfo ? parseMemoryUsedPercent(*meminfo) : std::nullopt;
}

std::optional<NetTotals> ProcReader::netTotals() {
    const auto netDev = read("net/dev");
    return netDev ? parseNetDev(*netDev) : std::nullopt;
}

ProcReader& systemReader() {
    static ProcReader reader("/proc");
    return reader;
}

}  // namespace telvix::monitor
