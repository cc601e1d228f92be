/*
 * Runs collectors on real threads through CollectorGroup and checks how they start, stop, restart
 * and carry names. A collector body receives a stop token and its period; every() wraps a plain
 * function into such a body, and freshEvery() builds new state for each run. The bodies write to
 * locals of the test by reference, so those locals are declared before the group, whose destructor
 * joins the threads first. Waits for progress have a one-minute limit, which only a broken
 * collector should reach.
 */
#include "common/collector.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace telvix::common {
namespace {

using namespace std::chrono_literals;

TEST(CollectorGroup, OneStopEndsEveryCollectorAndJoinsItsThread) {
    std::atomic<int> fast{0};
    std::atomic<int> slow{0};
    std::atomic<bool> blockingEnded{false};
    CollectorGroup group;
    group.start(every(5ms, [&] { ++fast; }));
    group.start(every(1h, [&] { ++slow; }));
    // This body never returns by itself and only polls its token, so stop() has to signal it
    // before joining, or the join would hang.
    group.start({1h, [&](std::stop_token stop, std::chrono::nanoseconds) {
                     while (!stop.stop_requested()) {
                         std::this_thread::sleep_for(1ms);
                     }
                     blockingEnded = true;
                 }});
    EXPECT_EQ(group.size(), 3u);
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (fast < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    group.stop();
    EXPECT_EQ(group.size(), 0u);
    EXPECT_TRUE(blockingEnded);
    EXPECT_GE(fast.load(), 3);
    EXPECT_EQ(slow.load(), 0);  // an hour's period: stopped before its first tick
    const int seen = fast;
    // Thirty milliseconds are six periods of the fast collector, enough for a thread that was
    // still running to raise the count.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(fast.load(), seen);  // joined: nothing runs after stop
}

TEST(FreshEvery, CollectsAtOnceAndStartsAfreshOnEveryStart) {
    std::atomic<int> begun{0};
    std::atomic<int> firstOfRun{0};  // collects that saw their run's fresh state
    // The outer function runs once per start and the inner one on each collect. The counter sits
    // behind a shared_ptr, so copies of the inner function share it. If it survived a stop, the
    // second run would find 1 instead of 0, and firstOfRun would stay at 1.
    const Collector collector = freshEvery(1h, [&] {
        ++begun;
        return [&, collected = std::make_shared<int>(0)] {
            if ((*collected)++ == 0) {
                ++firstOfRun;
            }
        };
    });
    CollectorGroup group;
    for (int run = 1; run <= 2; ++run) {
        group.start(collector);
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while (firstOfRun < run && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        group.stop();  // an hour's period: only the collect at start has run
        EXPECT_EQ(begun.load(), run);
        EXPECT_EQ(firstOfRun.load(), run);
    }
}

TEST(CollectorGroup, StartsAgainAfterAStop) {
    std::atomic<int> ticks{0};
    CollectorGroup group;
    const Collector counting = every(2ms, [&] { ++ticks; });
    group.start(counting);
    group.stop();
    // The stop may come before the first tick, so this can be 0; the test needs only that the
    // count grows afterwards.
    const int afterFirst = ticks;
    group.start(counting);
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (ticks == afterFirst && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(ticks.load(), afterFirst);  // the second run got a token that was not stopped
}

TEST(CollectorGroup, EachThreadCarriesItsCollectorsName) {
    const struct {
        const char* given;
        // Linux keeps 15 characters of a thread name plus the closing zero, so the second name, 21
        // characters long, is cut to its first 15.
        std::string listed;
    } cases[] = {{"sampler", "sampler"}, {"a-name-longer-than-15", "a-name-longer-t"}};
    for (const auto& c : cases) {
        std::string seen;
        {
            // The group ends with this inner scope and joins its thread, so the string is read
            // only after the write to it is complete.
            CollectorGroup group;
            group.start({1h,
                         [&seen](std::stop_token, std::chrono::nanoseconds) {
                             char name[16] = {};
                             pthread_getname_np(pthread_self(), name, sizeof name);
                             seen = name;
                         },
                         c.given});
        }
        EXPECT_EQ(seen, c.listed);
    }
}

TEST(FreshEvery, ItsThreadCarriesTheNameGiven) {
    std::promise<std::string> seen;
    {
        CollectorGroup group;
        group.start(freshEvery(
            1h,
            [&seen] {
                return [&seen] {
                    char name[16] = {};
                    pthread_getname_np(pthread_self(), name, sizeof name);
                    // A promise takes one value only, and a second call would throw. The hour's
                    // period leaves just the collect at start, which must run even though the
                    // group is destroyed right away, or the get() below would wait forever.
                    seen.set_value(name);
                };
            },
            "temperatures"));
    }
    EXPECT_EQ(seen.get_future().get(), "temperatures");
}

TEST(CollectorGroup, DestructionStopsAndJoins) {
    std::atomic<bool> ended{false};
    {
        CollectorGroup group;
        group.start({1h, [&](std::stop_token stop, std::chrono::nanoseconds period) {
                         // The ticking body is run by hand so that the flag is set only once run()
                         // has returned, which must happen on the stop and not after the hour.
                         every(period, [] {}).run(stop, period);
                         ended = true;
                     }});
    }
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace telvix::common
