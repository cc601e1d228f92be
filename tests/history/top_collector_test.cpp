/*
 * Runs a TopCollector against a made-up process tree and checks when another user's command line
 * appears in the minutes it hands over. The collector calls back for the time and for each
 * finished minute, while the test waits on a condition variable; one mutex guards the state they
 * share.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "history/top_sampler.h"
#include "history_test_support.h"
#include "proc_tree.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
using testing::kMinute0;
using testing::utc;

// Every reading is half a minute after the one before, on the collector's clock, and the
// process of another user runs between them.
TEST(TopCollector, HandsOverMinutesWithOtherUsersCommandLinesOnlyOnceAllowed) {
    process::ProcTree tree;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<TopMinute> minutes;
    int readings = 0;
    const auto others = [&](std::uint64_t utime) {
        // The explicit length of 21 keeps the zero bytes that separate and end the arguments.
        tree.add({.pid = 20,
                  .comm = "theirs",
                  .utime = utime,
                  .uid = ::geteuid() + 1,
                  .cmdline = std::string("/bin/theirs\0--secret\0", 21)});
    };
    others(0);
    {
        TopCollectorOptions options;
        options.procRoot = tree.path();
        options.period = milliseconds(1);
        // The fixture's machine rests: every reading is taken all the same.
        options.idleBusy = milliseconds(0);
        options.clock = [&] {
            std::lock_guard lock(mutex);
            // The process gains 100 ticks before each reading, so it has CPU time to show in every
            // minute.
            others(static_cast<std::uint64_t>(readings) * 100);
            return utc(kMinute0 + seconds(30) * readings++);
        };
        options.onMinute = [&](TopMinute minute) {
            std::lock_guard lock(mutex);
            minutes.push_back(std::move(minute));
            arrived.notify_all();
        };
        TopCollector collector(std::move(options));
        // Declared after the collector, so the mutex is released before the collector is destroyed
        // and a callback waiting for it can finish.
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return minutes.size() >= 2; });
        collector.setRecordOthersCommandLines(true);
        // The minute open at the switch may hold readings from before it, so the wait is for one
        // more: with 2 minutes handed over, it ends at 4.
        const std::size_t allowedFrom = minutes.size() + 1;
        arrived.wait(lock, [&] { return minutes.size() >= allowedFrom + 1; });
    }
    ASSERT_GE(minutes.size(), 4U);
    const bool root = ::geteuid() == 0;
    // This minute was handed over before the switch; root sees the command line even then.
    EXPECT_EQ(minutes[1].processes.at(0).commandLine, root ? "/bin/theirs --secret" : "");
    EXPECT_EQ(minutes.back().processes.at(0).commandLine, "/bin/theirs --secret");
}

}  // namespace
}  // namespace telvix::history
