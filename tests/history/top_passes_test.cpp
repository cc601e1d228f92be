#include "history/top_passes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "history/top_sampler.h"
#include "history_test_support.h"
#include "proc_tree.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
using testing::kMinute0;
using testing::utc;
using Pass = TopPasses::Pass;

// Every 10 s; a reading waits while the machine was busy for less than 50 ticks since the last.
TEST(TopPasses, AReadingWaitsWhileTheMachineRestsButNeverTheLastOfItsMinute) {
    TopPasses passes(seconds(10), milliseconds(500), 100);
    const struct {
        seconds at;
        std::optional<std::uint64_t> busy;
        Pass pass;
    } steps[] = {
        {seconds(5), 1000, Pass::Take},           // the first: nothing to measure against
        {seconds(15), 1010, Pass::Wait},          // 10 ticks since the last reading
        {seconds(25), 1049, Pass::Wait},          // 49, summed over the waiting spans
        {seconds(35), 1050, Pass::Take},          // 50
        {seconds(45), 1050, Pass::Wait},          // none
        {seconds(55), 1050, Pass::TakeAndClose},  // the next is due in the next minute
        {seconds(60), 1050, Pass::Wait},          // a minute's first may wait
        {seconds(65), std::nullopt, Pass::Take},  // unknown: taken
        {seconds(75), 1051, Pass::Take},          // nothing known of the span before
        {seconds(85), 1000, Pass::Take},          // stepped back
        {seconds(95), 1001, Pass::Wait},
        {seconds(110), 1001, Pass::TakeAndClose},  // late, yet the last of its minute
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at.count());
        EXPECT_EQ(passes.at(kMinute0 + step.at, step.busy), step.pass);
    }
}

// What the collector would store of three minutes, with every reading taken and with
// TopPasses: the first two minutes rest, the third is busy. A process that starts while
// readings wait counts all its time as well.
TEST(TopPasses, ReadingsLeftOutWhileTheMachineRestsLeaveEveryMinutesRowsAsTheyWere) {
    process::ProcTree tree;
    TopSampler every(tree.path(), 1000);
    TopSampler fewer(tree.path(), 1000);
    TopPasses passes(seconds(10), milliseconds(500), 100);
    std::vector<TopMinute> all;
    std::vector<TopMinute> kept;
    int taken = 0;
    const auto keep = [](std::vector<TopMinute>& into, std::optional<TopMinute> minute) {
        if (minute) {
            into.push_back(std::move(*minute));
        }
    };
    std::uint64_t busy = 1000;
    for (int step = 0; step < 18; ++step) {
        const bool busyMinute = step >= 12;
        const auto t = static_cast<std::uint64_t>(step);
        tree.add({.pid = 10,
                  .comm = "steady",
                  .utime = t * (busyMinute ? 30 : 1),
                  .residentPages = busyMinute ? 256 + t : 256,
                  .uid = 1000,
                  .cmdline = std::string("/bin/steady\0", 12)});
        if (step >= 8) {  // from 1:25, started after 1:15
            tree.add({.pid = 30,
                      .comm = "late",
                      .utime = 3 + t,
                      .startTicks = 9000,
                      .uid = 1000,
                      .cmdline = std::string("/bin/late\0", 10)});
        }
        busy += busyMinute ? 100 : 4;
        std::ofstream(tree.path() / "stat") << "cpu  " << busy << " 0 0 100000 0 0 0 0 0 0\nbtime "
                                            << process::ProcTree::kBootSeconds << "\n";
        const auto at = utc(kMinute0 + seconds(5 + 10 * step));
        keep(all, every.collect(at));
        const Pass pass = passes.at(at.time, busy);
        taken += pass != Pass::Wait ? 1 : 0;
        for (TopMinute& minute : fewer.collect(at, pass)) {
            kept.push_back(std::move(minute));
        }
    }
    keep(all, every.finish());
    keep(kept, fewer.finish());
    EXPECT_EQ(taken, 2 + 1 + 6);
    ASSERT_EQ(all.size(), 3U);
    ASSERT_EQ(kept.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i].start.time, all[i].start.time);
        EXPECT_EQ(kept[i].processes, all[i].processes);
    }
    const auto late = rankedBy(all[1].processes, TopBy::Cpu);
    ASSERT_EQ(late.size(), 2U);
    EXPECT_EQ(late[0].name, "late");
    EXPECT_DOUBLE_EQ(late[0].cpuSeconds, (3 + 11) / 100.0);
}

}  // namespace
}  // namespace telvix::history
