/*
 * Tests how network interfaces are listed, totalled and turned into rates. Counters come from
 * net/dev below a proc root and the state from the interface's folder below a sys root, so each
 * test can set up both. Totals leave out loopback. Rates depend on the order of readings, as
 * InterfaceRates and NetRates compare each one with what they kept from before.
 */
#include "monitor/net_interfaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "monitor/proc_reader.h"
#include "monitor/sampling.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "net";

TEST(NetInterfaceReader, ListsEveryInterfaceWithItsStateInTheKernelsOrderAndLoopbackAsLocal) {
    const auto interfaces =
        NetInterfaceReader(fixtures / "typical/proc", fixtures / "typical/sys").read();
    ASSERT_TRUE(interfaces) << interfaces.error().message;
    // The rows are in the order of the fixture's net/dev file, which is compared too. An interface
    // that is down is still listed.
    const struct {
        const char* name;
        const char* state;
        bool local;
        std::uint64_t received, sent;
    } expected[] = {
        {"lo", "unknown", true, 5000000, 5000000},
        {"eth0", "up", false, 1234567890, 98765432},
        {"wlan0", "dormant", false, 700000, 300000},
        {"docker0", "down", false, 0, 1000},
    };
    // Stops the test on a different size, since the loop indexes the result by the expected rows.
    ASSERT_EQ(interfaces->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& got = (*interfaces)[i];
        EXPECT_EQ(got.counters.name, expected[i].name);
        EXPECT_EQ(got.state, expected[i].state);
        EXPECT_EQ(got.local, expected[i].local);
        EXPECT_EQ(got.counters.received, expected[i].received);
        EXPECT_EQ(got.counters.sent, expected[i].sent);
    }
}

TEST(NetInterfaceReader, AnInterfaceWithoutSysfsEntryHasNoStateAndGarbageFails) {
    // The proc fixture's interfaces have no /sys/class/net here.
    const auto interfaces = NetInterfaceReader(fixtures / "typical/proc", fixtures / "none").read();
    ASSERT_TRUE(interfaces);
    // A missing state is an empty string and no failure, while unreadable counters below fail the
    // whole reading.
    EXPECT_EQ(interfaces->front().state, "");
    EXPECT_FALSE(
        NetInterfaceReader(std::filesystem::path(TELVIX_FIXTURES) / "proc/garbage", fixtures)
            .read());
    EXPECT_FALSE(NetInterfaceReader(fixtures / "none", fixtures).read());
}

TEST(ParseNetInterfaces, NamesThatWouldLeaveTheirFolderGetNoState) {
    // Joined to sys/class/net, the name ".." would lead to sys/class/operstate. That file exists
    // here and says "up", so following the name would give a state instead of the expected empty
    // one.
    ProcRoot root;
    root.showFiles({{"proc/net/dev",
                     "Inter-| Receive | Transmit\n face |bytes |bytes\n"
                     "  ..: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n"},
                    {"sys/class/operstate", "up\n"}});
    const auto interfaces = NetInterfaceReader(root.path() / "proc", root.path() / "sys").read();
    ASSERT_TRUE(interfaces);
    EXPECT_EQ(interfaces->front().state, "");
}

TEST(ExternalTotals, LeaveOutLoopbackOnly) {
    // lo0 is no loopback interface here: 100, 1 and 10 add up to 111. Matching names by the prefix
    // "lo" would give 110.
    const std::vector<InterfaceCounters> interfaces = {
        {"lo", 5000, 6000}, {"eth0", 100, 200}, {"lo0", 1, 2}, {"wlan0", 10, 20}};
    const auto totals = externalTotals(interfaces);
    EXPECT_EQ(totals.received, 111u);
    EXPECT_EQ(totals.sent, 222u);
}

// 5 MB sent to 127.0.0.1 between two readings, eth0 unchanged: no network traffic.
TEST(NetTotals, TrafficOverLoopbackIsNoNetworkTraffic) {
    ProcRoot root;
    root.showFixture("lo_eth0");
    ProcReader reader(root.path());
    const auto first = reader.netTotals();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->received, 7340032u);
    EXPECT_EQ(first->sent, 524288u);

    NetRates rates;
    const auto start = std::chrono::steady_clock::now();
    // The first update sets the baseline; the second is compared with it over 500 ms.
    rates.update(first, start);
    root.showFixture("lo_eth0_later");
    const auto later = rates.update(reader.netTotals(), start + 500ms);
    EXPECT_EQ(later.up, 0);
    EXPECT_EQ(later.down, 0);
}

TEST(InterfaceRates, RestartFromZeroForNewVanishedAndSteppedBackInterfaces) {
    // Builds a successful reading from name, received and sent. The expected type lets the same
    // update call take an error further down.
    const auto reading =
        [](std::vector<std::tuple<const char*, std::uint64_t, std::uint64_t>> list) {
            std::vector<NetInterface> interfaces;
            for (const auto& [name, received, sent] : list) {
                interfaces.push_back(NetInterface{{name, received, sent}, "up", isLoopback(name)});
            }
            return std::expected<std::vector<NetInterface>, common::Error>(interfaces);
        };
    InterfaceRates rates;
    const auto t0 = std::chrono::steady_clock::now();
    rates.update(reading({{"eth0", 1000, 500}, {"wlan0", 1u << 30, 1u << 30}}), t0);

    const auto second =
        rates.update(reading({{"eth0", 2000, 1500}, {"tun0", 1u << 30, 0}}), t0 + 1s);
    ASSERT_EQ(second.size(), 2u);
    // From 1000 to 2000 bytes in one second gives 1000 bytes per second.
    EXPECT_EQ(second[0].downBps, 1000);
    EXPECT_EQ(second[0].upBps, 1000);
    EXPECT_EQ(second[0].received, 2000u);
    EXPECT_EQ(second[1].downBps, 0);  // new, however large its counters

    // eth0 reset, wlan0 back after missing one reading.
    const auto third = rates.update(
        reading({{"eth0", 10, 10}, {"tun0", (1u << 30) + 4000, 0}, {"wlan0", 1u << 31, 1u << 31}}),
        t0 + 2s);
    ASSERT_EQ(third.size(), 3u);
    // The counter fell from 2000 to 10; the rate is 0 and not a wrapped difference.
    EXPECT_EQ(third[0].downBps, 0);
    EXPECT_EQ(third[1].downBps, 4000);
    // wlan0 was missing from the second reading, so its first counters no longer serve as a
    // baseline and it starts again like a new interface.
    EXPECT_EQ(third[2].downBps, 0);

    // After its reset eth0 counts again from its new baseline.
    const auto fourth = rates.update(reading({{"eth0", 510, 10}}), t0 + 3s);
    EXPECT_EQ(fourth[0].downBps, 0);  // the reset reading set no baseline
    const auto fifth = rates.update(reading({{"eth0", 1510, 10}}), t0 + 4s);
    // The fourth reading became the baseline: 1510 less 510 over one second.
    EXPECT_EQ(fifth[0].downBps, 1000);

    EXPECT_TRUE(rates.update(std::unexpected(common::Error{"x"}), t0 + 5s).empty());
    // The failed reading leaves the baseline of the fifth in place, time included: 3510 less 1510
    // over two seconds is 1000.
    EXPECT_EQ(rates.update(reading({{"eth0", 3510, 10}}), t0 + 6s)[0].downBps, 1000);
}

}  // namespace
}  // namespace telvix::monitor
