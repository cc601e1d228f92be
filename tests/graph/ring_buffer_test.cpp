/*
 * Tests a buffer of fixed size that drops its oldest value once full. Values() returns the content
 * as a new vector and ValuesInto() fills one the caller owns; the tests hold both to the same
 * content and order, and check who owns the storage.
 */
#include "graph/ring_buffer.h"

#include <gtest/gtest.h>

namespace telvix::graph {
namespace {

// The values from..to, counting up.
std::vector<double> range(int from, int to) {
    std::vector<double> values;
    // With from above to the loop does not run, so range(1, 0) is the empty list that the cases
    // with nothing added need.
    for (int v = from; v <= to; ++v) {
        values.push_back(v);
    }
    return values;
}

TEST(RingBuffer, HoldsTheLatestValuesOldestFirst) {
    struct Case {
        std::size_t size;
        int added;  // the values 1..added
        std::vector<double> expected;
    };
    // Covers empty, one short of full, exactly full, one past full and two times round: after 487
    // values in 240 slots the oldest left is 487 - 240 + 1 = 248.
    const Case cases[] = {
        {240, 0, {}},
        {240, 1, {1}},
        {240, 239, range(1, 239)},
        {240, 240, range(1, 240)},
        {240, 241, range(2, 241)},
        {240, 487, range(248, 487)},
        {1, 0, {}},
        {1, 2, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " slots, " << c.added << " added");
        RingBuffer buffer(c.size);
        for (const double v : range(1, c.added)) {
            buffer.Add(v);
        }
        EXPECT_EQ(buffer.Values(), c.expected);
        // Stale values that must be gone afterwards, even when the buffer is empty.
        std::vector<double> into{-1, -2, -3};
        buffer.ValuesInto(into);
        EXPECT_EQ(into, c.expected);
    }
}

TEST(RingBuffer, ValuesAreACopyThatLaterAddsLeaveAlone) {
    RingBuffer buffer(2);
    buffer.Add(1);
    buffer.Add(2);
    const auto values = buffer.Values();
    buffer.Add(3);
    EXPECT_EQ(values, (std::vector<double>{1, 2}));
    EXPECT_EQ(buffer.Values(), (std::vector<double>{2, 3}));
}

TEST(RingBuffer, ValuesIntoReusesTheCallersStorage) {
    RingBuffer buffer(240);
    for (const double v : range(1, 300)) {
        buffer.Add(v);
    }
    std::vector<double> out;
    out.reserve(240);
    // An unchanged address after both calls shows that the reserved room for 240 values was used
    // again. After 301 adds the oldest value is 62.
    const auto* storage = out.data();
    buffer.ValuesInto(out);
    buffer.Add(301);
    buffer.ValuesInto(out);
    EXPECT_EQ(out.data(), storage);
    EXPECT_EQ(out.front(), 62);
    EXPECT_EQ(out.back(), 301);
}

}  // namespace
}  // namespace telvix::graph
