#include "monitor/proc_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "monitor/proc_parse.h"

namespace telvix::monitor {
namespace {

// The kernel's files report a size of 0, so they are read until end of file.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<std::string> ProcReader::read(std::string_view relative) const {
    return readFile(m_root / relative);
}

ProcReader::ProcReader(std::filesystem::path root) : m_root(std::move(root)) {
    if (const auto stat = read("stat")) {
        m_lastTotal = parseCpuTotal(*stat);
        m_lastPerCpu = parsePerCpu(*stat);
    }
}

CpuPercents ProcReader::cpuPercents() {
    // Read under the lock too, so readings replace one another in the order they were taken.
    std::lock_guard lock(m_mutex);
    const auto stat = read("stat");
    if (!stat) {
        return {};
    }
    CpuPercents percents;
    if (const auto total = parseCpuTotal(*stat)) {
        if (const auto previous = std::exchange(m_lastTotal, total)) {
            percents.machine = busyPercent(*previous, *total);
        }
    }
    if (auto cpus = parsePerCpu(*stat)) {
        const auto previous = std::exchange(m_lastPerCpu, std::move(cpus));
        const auto& now = *m_lastPerCpu;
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
