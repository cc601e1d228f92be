#include "monitor/sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../common/manual_tick_clock.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;
using common::testing::ManualTickClock;
using Clock = std::chrono::steady_clock;

// A sampler on its own thread. A watchdog closes the queue when a test waits far too long,
// so a sampler that never sends fails the test instead of hanging it.
class SamplerRun {
public:
    // beforeStart runs once the reader has taken its readings of construction.
    SamplerRun(const ProcRoot& root, std::chrono::nanoseconds period,
               const std::function<void()>& beforeStart = {},
               common::TickClock& clock = common::steadyTickClock())
        : m_reader({root.path(), root.path()}) {
        if (beforeStart) {
            beforeStart();
        }
        m_watchdog = std::jthread([this](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            wake.wait_for(lock, stop, 1min, [] { return false; });
            if (!stop.stop_requested()) {
                m_out.close();
            }
        });
        m_sampler = std::jthread([this, period, &clock](std::stop_token stop) {
            Start(stop, m_out, m_reader, period, clock);
            m_returned.set_value();
        });
    }

    ~SamplerRun() {
        m_sampler.request_stop();
        m_out.close();
    }

    std::optional<Stats> receive() { return m_out.receive(); }
    void stop() { m_sampler.request_stop(); }
    bool returnsWithin(Clock::duration timeout) {
        return m_hasReturned.wait_for(timeout) == std::future_status::ready;
    }

private:
    Sampler m_reader;
    common::Handoff<Stats> m_out;
    std::promise<void> m_returned;
    std::future<void> m_hasReturned = m_returned.get_future();
    std::jthread m_watchdog;
    std::jthread m_sampler;
};

// A memory figure that tells the folders of one test apart.
std::string meminfo(int usedPercent) {
    return "MemTotal: 1000000 kB\nMemFree: " + std::to_string((100 - usedPercent) * 10000) +
           " kB\nBuffers: 0 kB\nCached: 0 kB\nSReclaimable: 0 kB\n";
}

std::string netDev(std::uint64_t received, std::uint64_t sent) {
    return "Inter-|   Receive |  Transmit\n face |bytes |bytes\n  eth0: " +
           std::to_string(received) + " 0 0 0 0 0 0 0 " + std::to_string(sent) + " 0 0 0 0 0 0 0\n";
}

TEST(Sampler, FirstRecordComesOnePeriodAfterStart) {
    ProcRoot root;
    root.showFixture("typical");
    ManualTickClock clock;
    const auto started = clock.now();
    SamplerRun run(root, 50ms, {}, clock);
    EXPECT_EQ(clock.awaitWaiter(), started + 50ms);
    clock.advance(50ms);
    const auto first = run.receive();
    ASSERT_TRUE(first);
    // The totals are over a gigabyte and stay put: a rate against a zero baseline would show.
    EXPECT_EQ(first->NetUpBps, 0);
    EXPECT_EQ(first->NetDownBps, 0);
    EXPECT_FALSE(first->TS.isZero());
}

std::string cpuLine(std::uint64_t user, std::uint64_t idle) {
    return "cpu  " + std::to_string(user) + " 0 0 " + std::to_string(idle) + " 0 0 0 0 0 0\n";
}

std::string ethDev(std::uint64_t received, std::uint64_t sent) {
    return "Inter-|   Receive |  Transmit\n face |bytes |bytes\n  eth0: " +
           std::to_string(received) + " 0 0 0 0 0 0 0 " + std::to_string(sent) + " 0 0 0 0 0 0 0\n";
}

// A session resumed after a busy pause: its first record tells the load and the traffic of
// its own first period, not of the pause, and not a dip to no traffic.
TEST(Sampler, TheFirstRecordMeasuresOnlyItsOwnFirstPeriod) {
    ProcRoot root;
    // The readings of the last session: 50 % busy, the pause begins.
    root.showFiles({{"stat", cpuLine(1000, 1000)}, {"net/dev", ethDev(10000, 10000)}});
    constexpr auto period = 500ms;
    SamplerRun run(root, period, [&] { root.showPipes({"stat", "net/dev"}); });
    // At Start, after a pause at 85 % and heavy traffic.
    ASSERT_TRUE(
        root.feedPipes({{"stat", cpuLine(1850, 1150)}, {"net/dev", ethDev(9010000, 5010000)}}));
    // The first period: 48 % busy, 50,000 bytes in and 25,000 out.
    root.showFiles({{"stat", cpuLine(1898, 1202)},
                    {"meminfo", meminfo(30)},
                    {"net/dev", ethDev(9060000, 5035000)}});
    const auto first = run.receive();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->CPU, 48);
    EXPECT_EQ(first->RAM, 30);
    // The rates span the time from Start to the first tick: one period, more when loaded.
    const double periodSeconds = std::chrono::duration<double>(period).count();
    EXPECT_LE(first->NetDownBps, 50000 / periodSeconds);
    EXPECT_GE(first->NetDownBps, 50000 / (periodSeconds + 60));
    EXPECT_DOUBLE_EQ(first->NetUpBps * 2, first->NetDownBps);
}

TEST(Sampler, SendsOneRecordPerTickWhenEveryReadFails) {
    ProcRoot root;
    constexpr auto period = 40ms;
    ManualTickClock clock;
    const auto started = clock.now();
    SamplerRun run(root, period, {}, clock);
    for (int tick = 1; tick <= 5; ++tick) {
        SCOPED_TRACE(tick);
        // Each record is sent before the wait for the next tick, on the rhythm of the start.
        EXPECT_EQ(clock.awaitWaiter(), started + tick * period);
        clock.advance(period);
        const auto record = run.receive();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->CPU, 0);
        EXPECT_EQ(record->RAM, 0);
        EXPECT_EQ(record->NetUpBps, 0);
        EXPECT_EQ(record->NetDownBps, 0);
    }
}

TEST(Sampler, StopWhileWaitingForATickReturnsWithoutSending) {
    ProcRoot root;
    ManualTickClock clock;
    SamplerRun run(root, 10s, {}, clock);
    ASSERT_TRUE(clock.awaitWaiter());
    run.stop();
    // Nobody receives, so a record sent on the way out would keep Start from returning.
    EXPECT_TRUE(run.returnsWithin(1min));
}

TEST(Sampler, AHandOverUnderWayIsNotCutShortByStop) {
    ProcRoot root;
    ManualTickClock clock;
    SamplerRun run(root, 1s, {}, clock);
    // The baseline reads no memory figure: the first sample is the first to wait on this one.
    root.showPipes({"meminfo"});
    ASSERT_TRUE(clock.awaitWaiter());
    clock.advance(1s);
    ASSERT_TRUE(root.feedPipes({{"meminfo", meminfo(40)}}));  // the sample is under way
    run.stop();
    EXPECT_FALSE(run.returnsWithin(100ms));
    const auto record = run.receive();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->RAM, 40);
    EXPECT_TRUE(run.returnsWithin(1min));
}

TEST(Sampler, AFailedNetworkReadIsSpannedByTheNextGoodOne) {
    ProcRoot root;
    root.showFiles({{"meminfo", meminfo(25)}, {"net/dev", netDev(5000, 1000)}});
    constexpr auto period = 200ms;
    SamplerRun run(root, period);
    std::vector<Stats> records;
    const auto receiveUntil = [&](double ram) {
        while (const auto record = run.receive()) {
            records.push_back(*record);
            if (record->RAM == ram) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(receiveUntil(25));
    root.showFiles({{"meminfo", meminfo(50)}});
    ASSERT_TRUE(receiveUntil(50));
    root.showFiles({{"meminfo", meminfo(75)}, {"net/dev", netDev(8000, 3000)}});
    ASSERT_TRUE(receiveUntil(75));

    const Stats& spanning = records.back();
    for (auto it = records.begin(); it != records.end() - 1; ++it) {
        EXPECT_EQ(it->NetUpBps, 0);
        EXPECT_EQ(it->NetDownBps, 0);
    }
    const auto lastGood =
        std::find_if(records.rbegin(), records.rend(), [](const Stats& r) { return r.RAM == 25; });
    // Both directions span the same time, the one since the last good read. The sample's
    // time stamp is read a moment after the rate's clock, so the bytes it gives are close, not
    // exact; the long period keeps that moment small beside the span.
    EXPECT_NEAR(spanning.NetUpBps * 3000, spanning.NetDownBps * 2000, 1e-9 * spanning.NetDownBps);
    const double seconds =
        std::chrono::duration<double>(spanning.TS.time - lastGood->TS.time).count();
    EXPECT_NEAR(spanning.NetUpBps * seconds, 2000, 0.05 * 2000);
    EXPECT_NEAR(spanning.NetDownBps * seconds, 3000, 0.05 * 3000);
}

TEST(ProcReader, ServesSeveralThreadsAtOnce) {
    ProcRoot root;
    root.showFixture("typical");
    ProcReader reader(root.path());
    const auto hammer = [&] {
        return std::async(std::launch::async, [&reader] {
            int good = 0;
            for (int i = 0; i < 200; ++i) {
                const CpuPercents percents = reader.cpuPercents();
                good += percents.machine.has_value() && percents.perCpu.has_value();
            }
            return good;
        });
    };
    auto first = hammer();
    auto second = hammer();
    EXPECT_EQ(first.get(), 200);
    EXPECT_EQ(second.get(), 200);
}

}  // namespace
}  // namespace telvix::monitor
