/*
 * Turns the text of kernel files into CPU, memory and network figures. A CPU share needs two
 * readings, so the constructor stores a first one, and cpuPercents() compares a new one with it
 * and stores that in its place. Memory and network figures keep no state between calls.
 */
#include "monitor/proc_reader.h"

#include <string>
#include <utility>

#include "monitor/kernel_file.h"
#include "monitor/proc_parse.h"

namespace telvix::monitor {
std::optional<std::string> ProcReader::read(std::string_view relative) const {
    return readKernelFile(m_root / relative);
}

// m_stat is built from m_root because root has already been moved from; this relies on m_root
// being declared first.
ProcReader::ProcReader(std::filesystem::path root)
    : m_root(std::move(root)), m_stat(m_root / "stat") {
    if (const auto stat = m_stat.read()) {
        m_lastTotal = parseCpuTotal(*stat);
        m_lastPerCpu = parsePerCpu(*stat);
    }
}

CpuPercents ProcReader::cpuPercents() {
    // Read under the lock too, so readings replace one another in the order they were taken.
    std::lock_guard lock(m_mutex);
    const auto stat = m_stat.read();
    if (!stat) {
        return {};
    }
    CpuPercents percents;
    // A total that does not parse leaves the old one stored, so the next share spans the longer
    // gap.
    if (const auto total = parseCpuTotal(*stat)) {
        if (const auto previous = std::exchange(m_lastTotal, total)) {
            percents.machine = busyPercent(*previous, *total);
        }
    }
    if (auto cpus = parsePerCpu(*stat)) {
        const auto previous = std::exchange(m_lastPerCpu, std::move(cpus));
        const auto& now = *m_lastPerCpu;
        // CPUs are paired by position: after a change from 8 to 6 there are no shares, but the 6
        // are already the base for the next call.
        if (previous && previous->size() == now.size()) {
            std::vector<double> perCpu;
            perCpu.reserve(now.size());
            for (std::size_t cpu = 0; cpu < now.size(); ++cpu) {
                perCpu.push_back(busyPercent((*previous)[cpu], now[cpu]));
            }
            percents.perCpu = std::move(perCpu);
        }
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
