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
