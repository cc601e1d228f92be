/*
 * Feeds RetentionClock pairs of wall-clock stamp and boot time and checks the reference time it
 * derives from them. Each table case notes its stored stamp first, if it has one, then makes its
 * observations in order; the last reference and the jumps reported on the way are compared at the
 * end.
 */
#include "history/retention_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvix::history {
namespace {

using namespace std::chrono;

const system_clock::time_point kT0 = sys_days{year{2026} / 3 / 5} + hours(7);

struct Seen {
    system_clock::duration stamp;  // after kT0
    nanoseconds boot;
};

TEST(RetentionClock, CountsOnlyTheTimeItSawPass) {
    const struct {
        const char* name;
        std::optional<system_clock::duration> stored;  // after kT0
        std::vector<Seen> seen;
        system_clock::duration reference;  // after kT0
        // A jump is the wall-clock change less the boot-time change: (40 days + 1s) - 1s gives 40
        // days. Four minutes of drift stay unreported, and the reference still moves by the 10s of
        // boot time.
        std::vector<nanoseconds> jumps;
    } cases[] = {
        {"steady", {}, {{0s, 0s}, {10s, 10s}, {20s, 20s}}, 20s, {}},
        {"set forward", {}, {{0s, 0s}, {days(40) + 1s, 1s}, {days(40) + 2s, 2s}}, 2s, {days(40)}},
        {"set back", {}, {{0s, 0s}, {-1h + 1s, 1s}, {-1h + 2s, 2s}}, -1h + 2s, {-1h}},
        {"drift within the tolerance", {}, {{0s, 0s}, {10s + 4min, 10s}}, 10s, {}},
        {"suspended", {}, {{0s, 0s}, {8h, 8h}}, 8h, {}},
        {"after a gap since the stored rows", -days(3), {{0s, 0s}, {10s, 10s}}, -days(3) + 10s, {}},
        {"stored by a clock that ran ahead", days(40), {{0s, 0s}, {10s, 10s}}, 10s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RetentionClock clock;
        EXPECT_FALSE(clock.reference());
        if (c.stored) {
            clock.noteStored(kT0 + *c.stored);
        }
        std::vector<nanoseconds> jumps;
        for (const Seen& s : c.seen) {
            if (const auto jump = clock.observe(kT0 + s.stamp, s.boot)) {
                jumps.push_back(*jump);
            }
        }
        EXPECT_EQ(clock.reference(), kT0 + c.reference);
        EXPECT_EQ(jumps, c.jumps);
    }
}

TEST(RetentionClock, StoredRowsNotedLateStillHoldTheReferenceBack) {
    RetentionClock clock;
    clock.observe(kT0, 0s);
    // This stamp lies before the observation already made, so the reference falls back to it and
    // then gains the 5s of boot time.
    clock.noteStored(kT0 - days(2));
    clock.observe(kT0 + 5s, 5s);
    EXPECT_EQ(clock.reference(), kT0 - days(2) + 5s);
}

TEST(RetentionClock, JumpsReadAsTheyAreLogged) {
    EXPECT_EQ(jumpText(days(40) + 3h), "forward by 40 days");
    // 3 h 59 min reads as 4 hours: the count is rounded, not cut off.
    EXPECT_EQ(jumpText(-hours(3) - 59min), "back by 4 hours");
    EXPECT_EQ(jumpText(minutes(6)), "forward by 6 minutes");
    EXPECT_EQ(jumpText(-minutes(1)), "back by 1 minute");
}

}  // namespace
}  // namespace telvix::history
