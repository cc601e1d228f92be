#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/readings.h"

// Pure parsers of the kernel's statistics files: the file's text in, a value or nothing out.
// Malformed text of any kind reads as nothing.
namespace telvix::monitor {

// The aggregate "cpu" line that opens /proc/stat.
std::optional<CpuTimes> parseCpuTotal(std::string_view stat);
// The "cpuN" lines that follow a well-formed aggregate line, in the kernel's order; at least one.
std::optional<std::vector<CpuTimes>> parsePerCpu(std::string_view stat);
// Busy share of the time between two readings, in percent, 0..100.
double busyPercent(const CpuTimes& previous, const CpuTimes& current);

// The figures of /proc/meminfo that the memory readings use, in kibibytes; each missing when
// the file has no line for it. The first line of a key counts.
struct MeminfoFigures {
    enum Key { MemTotal, MemFree, Buffers, Cached, SReclaimable, SwapTotal, SwapFree, Count };
    std::array<std::optional<std::uint64_t>, Count> kib{};

    std::optional<std::uint64_t> operator[](Key key) const { return kib[key]; }
};

// None when a line of one of those keys has a figure that is not "<number> kB".
std::optional<MeminfoFigures> parseMeminfo(std::string_view meminfo);

// Used memory percentage from /proc/meminfo, 0..100.
std::optional<double> parseMemoryUsedPercent(std::string_view meminfo);

// Every interface of /proc/net/dev, in the kernel's order; at least one.
std::optional<std::vector<InterfaceCounters>> parseNetInterfaces(std::string_view netDev);

// Traffic over the loopback interface never leaves the machine, so it is no network traffic.
bool isLoopback(std::string_view name);

// Byte totals over every interface but loopback.
NetTotals externalTotals(const std::vector<InterfaceCounters>& interfaces);

// externalTotals of parseNetInterfaces.
std::optional<NetTotals> parseNetDev(std::string_view netDev);

}  // namespace telvix::monitor
