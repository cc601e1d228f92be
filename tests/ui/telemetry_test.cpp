/*
 * Checks the store that takes in monitor samples and hands them out as a frame for drawing. Each
 * recorded sample replaces the latest one and adds one value to every history, and copyInto brings
 * both into a frame the caller owns. The histories are bounded, so old values drop out at the
 * front.
 */
#include "ui/telemetry.h"

#include <gtest/gtest.h>

#include <vector>

#include "sample_support.h"

namespace telvix::ui {
namespace {

using monitor::Series;

TEST(Telemetry, ARecordIsTheLatestSampleAndOneValueOfEveryHistory) {
    Telemetry telemetry;
    TelemetryFrame frame;
    telemetry.copyInto(frame);
    EXPECT_TRUE(frame.targets.TS.isZero());
    EXPECT_TRUE(telemetry.lastStats().TS.isZero());

    const common::Timestamp first = common::Timestamp::now();
    telemetry.record(sampleOf(10, 20, 30, 40, first));
    // Recorded without a time stamp, so the zero stamp checked below proves that nothing of the
    // first sample's stamp is kept.
    telemetry.record(sampleOf(11, 21, 31, 41));
    telemetry.copyInto(frame);
    EXPECT_EQ(frame.targets.CPU, 11);
    EXPECT_EQ(frame.targets.NetDownBps, 41);
    EXPECT_TRUE(telemetry.lastStats().TS.isZero());  // the whole sample, time stamp included
    const struct {
        Series series;
        std::vector<double> values;
    } cases[] = {
        {Series::CPU, {10, 11}},
        {Series::RAM, {20, 21}},
        {Series::NetUpBps, {30, 31}},
        {Series::NetDownBps, {40, 41}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.of(c.series), c.values) << static_cast<int>(c.series);
    }
}

TEST(Telemetry, HistoriesKeepTheLastTwoMinutes) {
    Telemetry telemetry;
    // Three samples more than fit: the values 0, 1 and 2 drop out, which leaves 3 at the front and
    // kHistorySize + 2 at the back.
    for (std::size_t i = 0; i < kHistorySize + 3; ++i) {
        telemetry.record(sampleOf(static_cast<double>(i), 0, 0, 0));
    }
    TelemetryFrame frame;
    telemetry.copyInto(frame);
    const auto& cpu = frame.of(Series::CPU);
    ASSERT_EQ(cpu.size(), kHistorySize);
    EXPECT_EQ(cpu.front(), 3);
    EXPECT_EQ(cpu.back(), static_cast<double>(kHistorySize + 2));
}

}  // namespace
}  // namespace telvix::ui
