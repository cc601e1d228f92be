/*
 * Checks how Linux pressure stall text becomes numbers, first in parsePressure alone, then through
 * PressureReader and a Sampler over a ProcRoot. The reader tests take a baseline at t0 and pass
 * the second moment in by hand, so nothing sleeps and the spans are exact.
 */
#include "monitor/pressure.h"

#include <gtest/gtest.h>

#include <string>

#include "monitor/sampler.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

TEST(ParsePressure, ReadsTheShareOfTenSecondsAndTheTotalOfEachLine) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<Pressure> expected;
    };
    // The two kinds stand apart: a line with avg10 or total missing or malformed leaves its own
    // kind unset, and when neither kind is left the whole result is nullopt. Fields are found by
    // key, so their order and extra ones such as avg600 do not matter.
    const Case cases[] = {
        {"some and full",
         "some avg10=1.53 avg60=0.87 avg300=0.29 total=1034572\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         Pressure{PressureLine{1.53, 1034572}, PressureLine{0, 0}}},
        {"cpu before 5.13 has no full line", "some avg10=2.00 avg60=1.00 avg300=0.50 total=5000",
         Pressure{PressureLine{2, 5000}, std::nullopt}},
        {"fields in another order, more of them",
         "some total=7 avg300=0.00 avg10=0.50 avg60=0.00 avg600=1\n",
         Pressure{PressureLine{0.5, 7}, std::nullopt}},
        {"a malformed line leaves its kind out", "some avg10=x total=1\nfull avg10=1.00 total=2\n",
         Pressure{std::nullopt, PressureLine{1, 2}}},
        {"no total", "some avg10=1.00 avg60=0.00\n", std::nullopt},
        {"negative share", "some avg10=-1.00 total=3\n", std::nullopt},
        {"share not a finite number", "some avg10=nan total=3\nfull avg10=inf total=4\n",
         std::nullopt},
        {"empty", "", std::nullopt},
        {"another file", "cpu  1 2 3 4\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsePressure(c.text), c.expected);
    }
}

TEST(PressureReader, StalledTimePerSecondComesFromTheTotals) {
    ProcRoot root;
    root.showFixture("../pressure/typical");
    PressureReader reader(root.path());
    const auto t0 = MetricReader::Clock::now();
    reader.baseline(t0);
    root.showFixture("../pressure/later");
    MetricValues values;
    Devices devices;
    reader.read(values, devices, t0 + 500ms);
    // An unset metric becomes -1, which none of these figures can be, so it fails the comparison
    // without an empty optional being dereferenced.
    EXPECT_DOUBLE_EQ(values[Metric::CpuSomeShare].value_or(-1), 1.6);
    // Totals count microseconds: 100000 more of them are 0.1 s stalled, which over the span of 0.5
    // s makes 0.2 s per second.
    EXPECT_DOUBLE_EQ(values[Metric::CpuSomeStall].value_or(-1), 0.1 / 0.5);
    EXPECT_DOUBLE_EQ(values[Metric::CpuSomeStalled].value_or(-1), 1.134572);
    EXPECT_EQ(values[Metric::CpuFullStall], 0);
    EXPECT_EQ(values[Metric::MemorySomeStall], 0);
    EXPECT_DOUBLE_EQ(values[Metric::IoSomeStall].value_or(-1), 1);
    // A total that fell gives no rate for that span, but still its share and total.
    EXPECT_FALSE(values[Metric::IoFullStall]);
    EXPECT_DOUBLE_EQ(values[Metric::IoFullShare].value_or(-1), 3.5);
    EXPECT_DOUBLE_EQ(values[Metric::IoFullStalled].value_or(-1), 7);
}

TEST(PressureReader, WithoutTheFilesTheValuesStayUnset) {
    ProcRoot root;
    root.showFixture("../pressure/old_kernel");
    Sampler sampler({root.path(), root.path()});
    const auto t0 = Sampler::Clock::now();
    sampler.baseline(t0);
    const auto sample = sampler.sample(t0 + 1s, {});
    EXPECT_DOUBLE_EQ(sample.values[Metric::CpuSomeShare].value_or(-1), 2);
    // The same file is read twice, so the total grew by 0 in 1 s: a rate of zero, not an unset
    // one.
    EXPECT_EQ(sample.values[Metric::CpuSomeStall], 0);
    for (const PressureMetrics& p : kPressureMetrics) {
        // Everything but the cpu "some" line has to stay unset rather than 0, or a missing file
        // would look like a machine without pressure.
        if (p.resource != "cpu" || p.kind != "some") {
            SCOPED_TRACE(std::string(p.resource) + " " + std::string(p.kind));
            EXPECT_FALSE(sample.values[p.share]);
            EXPECT_FALSE(sample.values[p.stall]);
            EXPECT_FALSE(sample.values[p.stalled]);
        }
    }
}

}  // namespace
}  // namespace telvix::monitor
