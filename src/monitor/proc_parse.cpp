#include "monitor/proc_parse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "common/tokens.h"

namespace telvix::monitor {
namespace {

using common::nextLine;
using common::nextToken;

std::optional<std::uint64_t> toNumber(std::string_view token) {
    std::uint64_t value = 0;
    const auto* const end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The first N tokens of text as numbers; what follows them is not looked at.
template <std::size_t N>
std::optional<std::array<std::uint64_t, N>> leadingNumbers(std::string_view text) {
    std::array<std::uint64_t, N> numbers{};
    for (auto& number : numbers) {
        const auto value = toNumber(nextToken(text));
        if (!value) {
            return std::nullopt;
        }
        number = *value;
    }
    return numbers;
}

// /proc/stat opens with the aggregate line, then one line per CPU, then other counters:
//   cpu  user nice system idle iowait irq softirq steal guest guest_nice
//   cpu0 user nice system idle iowait irq softirq steal guest guest_nice
//   intr 41234 ...
// Kernels before 2.6.33 stop after steal. guest and guest_nice are already counted in user and
// nice, so adding them would count that time twice.
std::optional<CpuTimes> parseCpuCounters(std::string_view counters) {
    const auto numbers = leadingNumbers<8>(counters);
    if (!numbers) {
        return std::nullopt;
    }
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = *numbers;
    CpuTimes times;
    times.busy = user + nice + system + irq + softirq + steal;
    times.total = times.busy + idle + iowait;
    return times;
}

bool isPerCpuLabel(std::string_view label) {
    constexpr std::string_view prefix = "cpu";
    return label.size() > prefix.size() && label.starts_with(prefix) &&
           std::all_of(label.begin() + prefix.size(), label.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<CpuTimes> parseCpuTotal(std::string_view stat) {
    auto line = nextLine(stat);
    if (nextToken(line) != "cpu") {
        return std::nullopt;
    }
    return parseCpuCounters(line);
}

std::optional<std::vector<CpuTimes>> parsePerCpu(std::string_view stat) {
    if (!parseCpuTotal(stat)) {
        return std::nullopt;
    }
    nextLine(stat);
    std::vector<CpuTimes> cpus;
    while (stat.starts_with("cpu")) {
        auto line = nextLine(stat);
        if (!isPerCpuLabel(nextToken(line))) {
            return std::nullopt;
        }
        const auto times = parseCpuCounters(line);
        if (!times) {
            return std::nullopt;
        }
        cpus.push_back(*times);
    }
    if (cpus.empty()) {
        return std::nullopt;
    }
    return cpus;
}

double busyPercent(const CpuTimes& previous, const CpuTimes& current) {
    if (current.busy <= previous.busy) {
        return 0;
    }
    // Idle and iowait can step backwards (iowait is an estimate), so busy may grow alone.
    if (current.total <= previous.total) {
        return 100;
    }
    const double ratio = static_cast<double>(current.busy - previous.busy) /
                         static_cast<double>(current.total - previous.total);
    return std::clamp(ratio * 100, 0.0, 100.0);
}

// /proc/meminfo, one figure a line, most of them in kB (kibibytes, whatever the unit says):
//   MemTotal:       16318604 kB
//   SwapTotal:       2097148 kB
//   HugePages_Total:       0
std::optional<MeminfoFigures> parseMeminfo(std::string_view meminfo) {
    constexpr std::array<std::string_view, MeminfoFigures::Count> keys = {
        "MemTotal", "MemFree", "Buffers", "Cached", "SReclaimable", "SwapTotal", "SwapFree"};
    MeminfoFigures figures;
    while (!meminfo.empty()) {
        const auto end = meminfo.find('\n');
        const auto line = meminfo.substr(0, end);
        meminfo.remove_prefix(end == std::string_view::npos ? meminfo.size() : end + 1);
        const auto colon = line.find(':');
        const auto key = std::find(keys.begin(), keys.end(), line.substr(0, colon));
        if (colon == std::string_view::npos || key == keys.end()) {
            continue;
        }
        auto& figure = figures.kib[static_cast<std::size_t>(key - keys.begin())];
        if (figure) {
            continue;
        }
        auto rest = line.substr(colon + 1);
        const auto number = nextToken(rest);
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (number.empty() || ec != std::errc{} || ptr != number.data() + number.size() ||
            nextToken(rest) != "kB" || !nextToken(rest).empty()) {
            return std::nullopt;
        }
        figure = value;
    }
    return figures;
}

std::optional<double> parseMemoryUsedPercent(std::string_view meminfo) {
    using Key = MeminfoFigures::Key;
    const auto figures = parseMeminfo(meminfo);
    if (!figures) {
        return std::nullopt;
    }
    for (const Key key :
         {Key::MemTotal, Key::MemFree, Key::Buffers, Key::Cached, Key::SReclaimable}) {
        if (!(*figures)[key]) {
            return std::nullopt;
        }
    }
    const auto figure = [&](Key key) { return static_cast<double>(*(*figures)[key]); };
    const double total = figure(Key::MemTotal);
    if (total <= 0) {
        return std::nullopt;
    }
    // Figures are sampled one after another, so on a busy machine they need not add up.
    const double used = total - figure(Key::MemFree) - figure(Key::Buffers) -
                        (figure(Key::Cached) + figure(Key::SReclaimable));
    return std::clamp(used / total * 100, 0.0, 100.0);
}

// /proc/net/dev: two heading lines, then one line per interface, loopback included:
//   Inter-|   Receive                                                |  Transmit
//    face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs ...
//       lo:    3267      29    0    0    0     0          0         0     3267      29    0 ...
// Eight receive counters, then eight transmit counters. The name is padded on the left and a
// long first counter touches the colon ("eth0:123456789 ...").
std::optional<std::vector<InterfaceCounters>> parseNetInterfaces(std::string_view netDev) {
    for (int heading = 0; heading < 2; ++heading) {
        if (nextLine(netDev).find('|') == std::string_view::npos) {
            return std::nullopt;
        }
    }
    std::vector<InterfaceCounters> interfaces;
    while (!netDev.empty()) {
        const auto line = nextLine(netDev);
        if (line.empty()) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        auto head = line.substr(0, colon);
        const auto name = nextToken(head);
        if (name.empty() || !nextToken(head).empty()) {
            return std::nullopt;
        }
        const auto counters = leadingNumbers<16>(line.substr(colon + 1));
        if (!counters) {
            return std::nullopt;
        }
        interfaces.push_back(InterfaceCounters{std::string(name), (*counters)[0], (*counters)[8]});
    }
    // Every network namespace has at least its loopback interface: an empty list is no reading.
    if (interfaces.empty()) {
        return std::nullopt;
    }
    return interfaces;
}

bool isLoopback(std::string_view name) {
    return name == "lo";
}

NetTotals externalTotals(const std::vector<InterfaceCounters>& interfaces) {
    NetTotals totals;
    for (const auto& interface : interfaces) {
        if (!isLoopback(interface.name)) {
            totals.received += interface.received;
            totals.sent += interface.sent;
        }
    }
    return totals;
}

std::optional<NetTotals> parseNetDev(std::string_view netDev) {
    const auto interfaces = parseNetInterfaces(netDev);
    if (!interfaces) {
        return std::nullopt;
    }
    return externalTotals(*interfaces);
}

}  // namespace telvix::monitor
