/*
 * Checks how an instant with its UTC offset is printed in each text form, how the offset follows
 * the process's time zone, and how a frozen clock stands in for the current time. The form tests
 * pass their offsets themselves, so the machine's own zone does not matter to them. The zone test
 * changes TZ for the whole process and leaves it at UTC.
 */
#include "common/timestamp.h"

#include <gtest/gtest.h>

#include <thread>

namespace telvix::common {
namespace {

using namespace std::chrono;

// 2026-03-05 07:08:09.5 UTC
constexpr auto kInstant =
    sys_days{year{2026} / 3 / 5} + hours(7) + minutes(8) + seconds(9) + milliseconds(500);

TEST(Timestamp, FormsWithZeroOffset) {
    const Timestamp ts{kInstant, seconds(0)};
    EXPECT_EQ(ts.fileNameForm(), "20260305_070809");
    EXPECT_EQ(ts.displayForm(), "2026-03-05 07:08:09");
    EXPECT_EQ(ts.csvForm(), "2026-03-05T07:08:09Z");
    EXPECT_EQ(ts.jsonForm(), "2026-03-05T07:08:09.5Z");
    EXPECT_EQ(ts.clockForm(), "07:08:09");
}

TEST(Timestamp, FormsPrintTheStampsOwnLocalTime) {
    // 07:08 plus 5:30 is 12:38. The 123 ns appear in jsonForm alone; the other forms cut to the
    // whole second.
    const Timestamp east{kInstant + nanoseconds(123), hours(5) + minutes(30)};
    EXPECT_EQ(east.fileNameForm(), "20260305_123809");
    EXPECT_EQ(east.displayForm(), "2026-03-05 12:38:09");
    EXPECT_EQ(east.csvForm(), "2026-03-05T12:38:09+05:30");
    EXPECT_EQ(east.jsonForm(), "2026-03-05T12:38:09.500000123+05:30");

    // Without the half second jsonForm prints no fraction, and 07:08 less eight hours falls on the
    // day before.
    const Timestamp west{kInstant - milliseconds(500), -hours(8)};
    EXPECT_EQ(west.displayForm(), "2026-03-04 23:08:09");
    EXPECT_EQ(west.csvForm(), "2026-03-04T23:08:09-08:00");
    EXPECT_EQ(west.jsonForm(), "2026-03-04T23:08:09-08:00");
}

TEST(Timestamp, ZeroMeansNoSample) {
    EXPECT_TRUE(Timestamp{}.isZero());
    EXPECT_FALSE(Timestamp::now().isZero());
}

TEST(Timestamp, LocalCarriesTheZoneOffset) {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    const Timestamp india = Timestamp::local(kInstant);
    setenv("TZ", "UTC", 1);
    tzset();
    // Without zone data the C library falls back to UTC. TZ is already reset here, so a skip
    // leaves the same state as a pass.
    if (india.offset == seconds(0)) {
        GTEST_SKIP() << "no zone data on this machine";
    }
    EXPECT_EQ(india.offset, hours(5) + minutes(30));
    EXPECT_EQ(Timestamp::local(kInstant).offset, seconds(0));
}

}  // namespace
// Every thread's now is the frozen instant while the clock lives, the system's again after.
TEST(FrozenWallClock, StampsItsInstantWhileItLives) {
    const auto at = sys_days{year{2001} / 3 / 4} + hours(5);
    {
        const FrozenWallClock frozen(at);
        EXPECT_EQ(Timestamp::now(), Timestamp::local(at));
        Timestamp other;
        // Joined at once, so other is written while the frozen clock still lives and before it is
        // read.
        std::thread([&other] { other = Timestamp::now(); }).join();
        EXPECT_EQ(other, Timestamp::local(at));
    }
    EXPECT_GT(Timestamp::now().time, at);
}

}  // namespace telvix::common
