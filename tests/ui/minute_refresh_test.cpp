#include "ui/tabs/minute_refresh.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

using namespace std::chrono;

// 2026-03-05 07:08:00 UTC plus the given seconds.
WallClock::time_point at(seconds s) {
    return WallClock::time_point(seconds(1'772'694'480)) + s;
}

TEST(MinuteRefresh, AMinuteCountsAsStoredSevenSecondsAfterItEnds) {
    const struct {
        seconds now;
        seconds lastStored;
        seconds next;
    } cases[] = {
        {seconds(0), seconds(-120), seconds(7)},  {seconds(6), seconds(-120), seconds(7)},
        {seconds(7), seconds(-60), seconds(67)},  {seconds(59), seconds(-60), seconds(67)},
        {seconds(66), seconds(-60), seconds(67)}, {seconds(67), seconds(0), seconds(127)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.count());
        EXPECT_EQ(lastStoredMinute(at(c.now)), at(c.lastStored));
        EXPECT_EQ(nextMinuteStored(at(c.now)), at(c.next));
    }
}

struct Refreshing : ::testing::Test {
    QApplication& app = testing::testApp();
    QWidget page;
    WallClock::time_point now = at(seconds(30));
    int refreshes = 0;
    MinuteRefresh refresh{&page, [this] { ++refreshes; }, [this] { return now; }};
};

// In view it asks once per stored minute, however often its timer fires; out of view its
// timer rests and nothing is asked; back in view it asks only for a minute it has not shown.
TEST_F(Refreshing, AsksOncePerStoredMinuteAndOnlyInView) {
    page.show();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh.waiting());
    for (const int s : {36, 50, 66}) {
        now = at(seconds(s));
        refresh.check();
    }
    EXPECT_EQ(refreshes, 1);
    now = at(seconds(67));
    refresh.check();
    EXPECT_EQ(refreshes, 2);

    page.hide();
    EXPECT_FALSE(refresh.waiting());
    now = at(seconds(100));
    refresh.check();
    EXPECT_EQ(refreshes, 2);
    page.show();
    EXPECT_EQ(refreshes, 2);

    page.hide();
    now = at(minutes(30));
    refresh.check();
    EXPECT_EQ(refreshes, 2);
    page.show();
    EXPECT_EQ(refreshes, 3);
    EXPECT_TRUE(refresh.waiting());
}

}  // namespace
}  // namespace telvix::ui
