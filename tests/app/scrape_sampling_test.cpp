#include "app/scrape_sampling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "../common/manual_tick_clock.h"
#include "../monitor/proc_root.h"

namespace telvix::app {
namespace {

using namespace std::chrono_literals;
using common::testing::ManualTickClock;
using monitor::ProcRoot;

std::string cpuLine(std::uint64_t busy, std::uint64_t idle) {
    return "cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) + " 0 0 0 0 0 0\n";
}

std::string netDev(std::uint64_t received, std::uint64_t sent) {
    return "Inter-|   Receive |  Transmit\n face |bytes |bytes\n  eth0: " +
           std::to_string(received) + " 0 0 0 0 0 0 0 " + std::to_string(sent) + " 0 0 0 0 0 0 0\n";
}

// The machine at some moment: its CPU counters and eth0's byte counters.
void show(ProcRoot& root, std::uint64_t busy, std::uint64_t idle, std::uint64_t received,
          std::uint64_t sent) {
    root.showFiles({{"stat", cpuLine(busy, idle)}, {"net/dev", netDev(received, sent)}});
}

// Counts its reads, so a test sees when the sensors are read.
class CountedTemperatures final : public sensors::SensorSource {
public:
    explicit CountedTemperatures(std::atomic<int>& reads) : m_reads(reads) {}
    std::expected<std::vector<sensors::Temperature>, common::Error> read() override {
        ++m_reads;
        return std::vector<sensors::Temperature>{{.chip = "coretemp-isa-0000",
                                                  .label = "Package id 0",
                                                  .current = 50.0 + m_reads,
                                                  .high = {},
                                                  .critical = {},
                                                  .cpu = true}};
    }

private:
    std::atomic<int>& m_reads;
};

struct Scraped : ::testing::Test {
    ProcRoot root;
    ManualTickClock clock;
    std::atomic<int> reads{0};

    ScrapeSampling sampling() {
        return ScrapeSampling({root.path(), root.path()},
                              std::make_unique<CountedTemperatures>(reads), clock);
    }
};

// However long nobody scrapes, nothing is read; the scrape after the pause measures the whole
// pause, from the baseline of the start for the first one, and the counters only grow.
TEST_F(Scraped, SamplesOnlyWhenScrapedAndMeasuresTheWholePause) {
    show(root, 1000, 1000, 10'000, 20'000);
    ScrapeSampling scraped = sampling();
    // Whatever the machine did during the pause, only its end counts.
    show(root, 5000, 5000, 90'000'000, 1);
    clock.advance(1h);
    EXPECT_EQ(reads, 0);

    show(root, 1600, 1400, 40'000, 20'000 + 15'000);
    clock.advance(10s);
    const auto first = scraped.readings();
    ASSERT_TRUE(first);
    EXPECT_EQ(reads, 1);
    const double firstSpan = std::chrono::duration<double>(1h + 10s).count();
    EXPECT_DOUBLE_EQ(first->NetDownBps, 30'000 / firstSpan);
    EXPECT_DOUBLE_EQ(first->NetUpBps, 15'000 / firstSpan);
    EXPECT_DOUBLE_EQ(first->CPU, 60);
    EXPECT_EQ(first->values[monitor::Metric::Temperature], 51);

    show(root, 1700, 1700, 40'000 + 600'000, 35'000);
    clock.advance(1min);
    const auto second = scraped.readings();
    ASSERT_TRUE(second);
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(second->NetDownBps, 10'000);
    EXPECT_EQ(second->NetUpBps, 0);
    EXPECT_DOUBLE_EQ(second->CPU, 25);
    ASSERT_EQ(second->devices->interfaces.size(), 1u);
    EXPECT_EQ(second->devices->interfaces[0].received, 640'000u);
    EXPECT_GE(second->devices->interfaces[0].sent, first->devices->interfaces[0].sent);
}

// Scrapes a moment apart (two scrapers, or HEAD then GET) see one sample: no rate over a
// moment, the same counters for both. A moment after the start there is none yet.
TEST_F(Scraped, ScrapesBackToBackShareOneSample) {
    show(root, 1000, 1000, 10'000, 10'000);
    ScrapeSampling scraped = sampling();
    clock.advance(ScrapeSampling::kShortestPeriod - 1ms);
    EXPECT_FALSE(scraped.readings());
    EXPECT_EQ(reads, 0);

    show(root, 1100, 1100, 20'000, 10'000);
    clock.advance(15s);
    const auto first = scraped.readings();
    ASSERT_TRUE(first);
    show(root, 1101, 1100, 20'000 + 1'000'000, 10'000);
    clock.advance(1ms);
    EXPECT_EQ(scraped.readings(), first);
    clock.advance(ScrapeSampling::kShortestPeriod - 2ms);
    EXPECT_EQ(scraped.readings(), first);
    EXPECT_EQ(reads, 1);

    clock.advance(1ms);
    const auto next = scraped.readings();
    ASSERT_TRUE(next);
    EXPECT_NE(next, first);
    EXPECT_DOUBLE_EQ(
        next->NetDownBps,
        1'000'000 / std::chrono::duration<double>(ScrapeSampling::kShortestPeriod).count());
    EXPECT_DOUBLE_EQ(next->CPU, 100);
}

}  // namespace
}  // namespace telvix::app
