/*
 * Checks the text that readable gives for sample values of each listed unit: the number of
 * decimals, the scaling of bytes and the suffix.
 */
#include "monitor/registry.h"

#include <gtest/gtest.h>

namespace telvix::monitor {
namespace {

TEST(Registry, EachUnitHasOneReadableForm) {
    // 1536 / 1024 gives 1.5 KiB/s, while a negative rate is shown as 0 B/s.
    const struct {
        Unit unit;
        double value;
        const char* text;
    } cases[] = {
        {Unit::Percent, 12.345, "12.3%"},
        {Unit::Percent, 100, "100.0%"},
        {Unit::BytesPerSecond, 1536, "1.5 KiB/s"},
        {Unit::BytesPerSecond, -1, "0 B/s"},
        {Unit::Celsius, 45.46, "45.5 \u00b0C"},
        {Unit::SecondsPerSecond, 0.0125, "0.013 s/s"},
        {Unit::Bytes, 2.5 * 1024 * 1024 * 1024, "2.5 GiB"},
        {Unit::Watts, 35.26, "35.3 W"},
        {Unit::Volts, 1.2345, "1.234 V"},
        {Unit::Amperes, 0.5, "0.500 A"},
        {Unit::Rpm, 2400.4, "2400 RPM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readable(c.unit, c.value), c.text) << c.text;
    }
}

}  // namespace
}  // namespace telvix::monitor
