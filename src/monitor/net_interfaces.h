#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "monitor/counter_rates.h"
#include "monitor/kernel_file.h"
#include "monitor/proc_parse.h"

namespace telvix::monitor {

struct NetInterface {
    InterfaceCounters counters;
    std::string state;   // /sys/class/net/<name>/operstate: "up", "down", "unknown", ...
    bool local = false;  // loopback
};

// Reads /proc/net/dev and each interface's operstate under a /proc and a /sys root, in the
// kernel's order. Holds the files of the interfaces of its last reading. Used by one thread.
class NetInterfaceReader {
public:
    explicit NetInterfaceReader(std::filesystem::path procRoot = "/proc",
                                std::filesystem::path sysRoot = "/sys");

    std::expected<std::vector<NetInterface>, common::Error> read();

private:
    KernelFile m_netDev;
    const std::filesystem::path m_sysNet;
    std::map<std::string, KernelFile, std::less<>> m_states;  // operstate by interface
};

struct InterfaceActivity {
    std::string name;
    std::string state;
    bool local = false;
    double downBps = 0;          // bytes received per second
    double upBps = 0;            // bytes sent per second
    std::uint64_t received = 0;  // totals since the interface came up
    std::uint64_t sent = 0;
};

// Rates of every interface of a reading against the previous reading; an interface that
// appears, vanishes or whose counters step back starts over from zero. A failed reading gives
// no interfaces and keeps the baseline. Used by one thread.
class InterfaceRates {
public:
    std::vector<InterfaceActivity> update(
        const std::expected<std::vector<NetInterface>, common::Error>& interfaces,
        std::chrono::steady_clock::time_point at);

private:
    CounterRates<2> m_rates;
};

}  // namespace telvix::monitor
