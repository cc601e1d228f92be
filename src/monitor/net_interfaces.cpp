/*
 * Joins the byte counters of each network interface with its link state, then turns successive
 * readings into rates. The reader takes names and counters from net/dev and looks up operstate for
 * each name, keeping those files open from one reading to the next. InterfaceRates consumes the
 * reader's result, errors included, and passes state and totals through beside the rates.
 */
#include "monitor/net_interfaces.h"

#include <utility>

#include "monitor/kernel_file.h"

namespace telvix::monitor {

NetInterfaceReader::NetInterfaceReader(std::filesystem::path procRoot,
                                       std::filesystem::path sysRoot)
    : m_netDev(std::move(procRoot) / "net/dev"), m_sysNet(std::move(sysRoot) / "class/net") {}

std::expected<std::vector<NetInterface>, common::Error> NetInterfaceReader::read() {
    const auto text = m_netDev.read();
    if (!text) {
        return std::unexpected(common::Error{m_netDev.path().string() + ": cannot be read"});
    }
    auto counters = parseNetInterfaces(*text);
    if (!counters) {
        return std::unexpected(common::Error{m_netDev.path().string() + ": malformed"});
    }
    // The files of interfaces gone since are closed.
    std::map<std::string, KernelFile, std::less<>> states;
    std::vector<NetInterface> interfaces;
    interfaces.reserve(counters->size());
    for (auto& c : *counters) {
        // A name comes from the kernel's file, but is joined to a path: keep it one component.
        const bool safeName =
            c.name != "." && c.name != ".." && c.name.find('/') == std::string::npos;
        std::string state;
        if (safeName) {
            // Moves an already open file out of the old map, so its descriptor survives. What is
            // left there at the end belongs to interfaces no longer listed and goes when m_states
            // is replaced. The early returns above leave the map untouched.
            auto held = m_states.extract(c.name);
            KernelFile file =
                held ? std::move(held.mapped()) : KernelFile(m_sysNet / c.name / "operstate");
            // An operstate that cannot be read gives an empty state, and the interface is still
            // listed with its counters.
            state = trimmedValue(file.read().value_or(std::string{}));
            states.emplace(c.name, std::move(file));
        }
        // Has to be worked out before the next line moves the name away with c.
        const bool local = isLoopback(c.name);
        interfaces.push_back(NetInterface{std::move(c), std::move(state), local});
    }
    m_states = std::move(states);
    return interfaces;
}

std::vector<InterfaceActivity> InterfaceRates::update(
    const std::expected<std::vector<NetInterface>, common::Error>& interfaces,
    std::chrono::steady_clock::time_point at) {
    // Returns before m_rates is touched, so the next good reading is measured against the last
    // good one.
    if (!interfaces) {
        return {};
    }
    std::vector<std::pair<std::string, CounterRates<2>::Counters>> readings;
    readings.reserve(interfaces->size());
    for (const auto& i : *interfaces) {
        readings.emplace_back(i.counters.name,
                              CounterRates<2>::Counters{i.counters.received, i.counters.sent});
    }
    // Readings were filled in the order of interfaces, so index n means the same interface in both
    // below; within a rate, 0 is received and 1 is sent, as in the pairs above.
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
