/*
 * Exercises three ways to pass work between threads. Handoff makes the sender wait until its value
 * is taken, BoundedQueue refuses new items when it is full, and a Doorbell lets one consumer sleep
 * on several queues at once. Closing or a stop request must release whoever is waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bounded_queue.h"
#include "common/doorbell.h"
#include "common/handoff.h"

namespace telvix::common {
namespace {

using namespace std::chrono_literals;

TEST(Handoff, SendReturnsOnlyAfterTheValueIsTaken) {
    Handoff<int> queue;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        EXPECT_TRUE(queue.send(42));
        sent = true;
    });
    // The pause gives the sender time to reach send(). On a slow machine the check still holds, as
    // nothing has been received yet.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(sent);
    EXPECT_EQ(queue.receive(), 42);
    // The value can arrive before the sender has set its flag, so the flag is read only after the
    // join.
    sender.join();
    EXPECT_TRUE(sent);
}

TEST(Handoff, DeliversEveryValueInOrderThenEndsOnClose) {
    Handoff<int> queue;
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i) {
            queue.send(i);
        }
        // Each send returned after its value was taken, so closing here cannot lose one; it only
        // ends the receiving loop.
        queue.close();
    });
    std::vector<int> got;
    while (auto value = queue.receive()) {
        got.push_back(*value);
    }
    sender.join();
    ASSERT_EQ(got.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(got[i], i);
    }
}

TEST(Handoff, CloseReleasesAWaitingSender) {
    Handoff<int> queue;
    // Nobody receives, so only close() can end this send, and the false result tells that the
    // value was not delivered.
    std::thread sender([&] { EXPECT_FALSE(queue.send(1)); });
    std::this_thread::sleep_for(20ms);
    queue.close();
    sender.join();
    EXPECT_EQ(queue.receive(), std::nullopt);
}

TEST(BoundedQueue, DropsPutsWhenFull) {
    BoundedQueue<int> queue(3);
    EXPECT_TRUE(queue.tryPush(1));
    EXPECT_TRUE(queue.tryPush(2));
    EXPECT_TRUE(queue.tryPush(3));
    // The refused 4 is gone for good. Taking 1 makes room for 5, which joins at the back, so 2, 3
    // and 5 follow.
    EXPECT_FALSE(queue.tryPush(4));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.tryPop(), 1);
    EXPECT_TRUE(queue.tryPush(5));
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 3);
    EXPECT_EQ(queue.pop(), 5);
    EXPECT_EQ(queue.tryPop(), std::nullopt);
}

TEST(BoundedQueue, PopWakesOnStop) {
    BoundedQueue<int> queue(1);
    std::stop_source stop;
    std::thread consumer([&] { EXPECT_EQ(queue.pop(stop.get_token()), std::nullopt); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    consumer.join();
}

TEST(Doorbell, OneConsumerServesTwoQueuesWithoutMissingAnItem) {
    auto bell = std::make_shared<Doorbell>();
    // Each queue has room for all 500 of its items. A dropped push would keep the loop below from
    // ever reaching 1000.
    BoundedQueue<int> numbers(1000);
    BoundedQueue<std::string> words(1000);
    // Both queues get the bell before the producers start, so no push goes by without ringing it.
    numbers.setDoorbell(bell);
    words.setDoorbell(bell);
    std::thread a([&] {
        for (int i = 0; i < 500; ++i) {
            numbers.tryPush(i);
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 500; ++i) {
            words.tryPush("w");
        }
    });
    int served = 0;
    std::stop_source stop;
    while (served < 1000) {
        // The generation must be read before the queues are emptied. An item pushed after they
        // were found empty then moves it past this value, and waitPast returns at once; read
        // afterwards, that push would already be counted and the consumer could sleep on it.
        const auto seen = bell->generation();
        bool any = false;
        // Each turn takes one item, from words only when numbers is empty. The test is whether an
        // item came, so the number 0 counts too.
        while (numbers.tryPop() || words.tryPop()) {
            ++served;
            any = true;
        }
        if (!any) {
            ASSERT_TRUE(bell->waitPast(seen, stop.get_token()));
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(served, 1000);
}

}  // namespace
}  // namespace telvix::common
