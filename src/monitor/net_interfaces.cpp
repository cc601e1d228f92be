#include "monitor/net_interfaces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <utility>

#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

std::string_view nextLine(std::string_view& text) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view nextToken(std::string_view& text) {
    const auto begin = std::min(text.find_first_not_of(" \t"), text.size());
    const auto end = std::min(text.find_first_of(" \t", begin), text.size());
    const auto token = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return token;
}

std::unexpected<common::Error> failure(std::string what) {
    return std::unexpected(common::Error{"net/dev: " + std::move(what)});
}

}  // namespace

// /proc/net/dev: two heading lines, then one line per interface:
//   Inter-|   Receive                                                |  Transmit
//    face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs ...
//       lo:    3267      29    0    0    0     0          0         0     3267      29    0 ...
// Eight receive counters, then eight transmit counters. The name is padded on the left and a
// long first counter touches the colon ("eth0:123456789 ...").
std::expected<std::vector<InterfaceCounters>, common::Error> parseNetInterfaces(
    std::string_view netDev) {
    for (int heading = 0; heading < 2; ++heading) {
        if (nextLine(netDev).find('|') == std::string_view::npos) {
            return failure("no heading");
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
            return failure("no colon in: " + std::string(line));
        }
        auto head = line.substr(0, colon);
        const auto name = nextToken(head);
        if (name.empty() || !nextToken(head).empty()) {
            return failure("bad name in: " + std::string(line));
        }
        auto rest = line.substr(colon + 1);
        std::array<std::uint64_t, 16> counters{};
        for (auto& counter : counters) {
            const auto token = nextToken(rest);
            const auto [ptr, ec] =
                std::from_chars(token.data(), token.data() + token.size(), counter);
            if (token.empty() || ec != std::errc{} || ptr != token.data() + token.size()) {
                return failure("bad counters in: " + std::string(line));
            }
        }
        interfaces.push_back(InterfaceCounters{std::string(name), counters[0], counters[8]});
    }
    // Every network namespace has at least its loopback interface: an empty list is no reading.
    if (interfaces.empty()) {
        return failure("no interface");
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

NetInterfaceReader::NetInterfaceReader(std::filesystem::path procRoot,
                                       std::filesystem::path sysRoot)
    : m_netDev(std::move(procRoot) / "net/dev"), m_sysNet(std::move(sysRoot) / "class/net") {}

std::expected<std::vector<NetInterface>, common::Error> NetInterfaceReader::read() const {
    const auto text = readKernelFile(m_netDev);
    if (!text) {
        return std::unexpected(text.error());
    }
    auto counters = parseNetInterfaces(*text);
    if (!counters) {
        return std::unexpected(counters.error());
    }
    std::vector<NetInterface> interfaces;
    interfaces.reserve(counters->size());
    for (auto& c : *counters) {
        // A name comes from the kernel's file, but is joined to a path: keep it one component.
        const bool safeName =
            c.name != "." && c.name != ".." && c.name.find('/') == std::string::npos;
        auto state = safeName ? readSysValue(m_sysNet / c.name / "operstate") : std::string{};
        const bool local = isLoopback(c.name);
        interfaces.push_back(NetInterface{std::move(c), std::move(state), local});
    }
    std::stable_partition(interfaces.begin(), interfaces.end(),
                          [](const NetInterface& i) { return !i.local; });
    return interfaces;
}

std::vector<InterfaceActivity> InterfaceRates::update(
    const std::expected<std::vector<NetInterface>, common::Error>& interfaces,
    std::chrono::steady_clock::time_point at) {
    if (!interfaces) {
        return {};
    }
    std::vector<std::pair<std::string, CounterRates<2>::Counters>> readings;
    readings.reserve(interfaces->size());
    for (const auto& i : *interfaces) {
        readings.emplace_back(i.counters.name,
                              CounterRates<2>::Counters{i.counters.received, i.counters.sent});
    }
    const auto rates = m_rates.update(readings, at);
    std::vector<InterfaceActivity> activity;
    activity.reserve(interfaces->size());
    for (std::size_t n = 0; n < interfaces->size(); ++n) {
        const auto& i = (*interfaces)[n];
        activity.push_back(InterfaceActivity{i.counters.name, i.state, i.local, rates[n][0],
                                             rates[n][1], i.counters.received, i.counters.sent});
    }
    return activity;
}

}  // namespace telvix::monitor
