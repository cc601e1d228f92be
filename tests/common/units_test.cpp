/*
 * Compares the text made for byte counts, byte rates and temperatures with exact strings, edge
 * values included. The last test repeats two of these conversions under a German locale, whose
 * decimal comma must not reach the output.
 */
#include "common/units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

namespace telvix::common {
namespace {

TEST(ReadableBytes, UsesIecUnitsWithOneDecimalFromKibOn) {
    const struct {
        double bytes;
        const char* expected;
    } cases[] = {
        {0, "0 B"},
        {-0.0, "0 B"},
        {0.4, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1023.4, "1023 B"},
        {1023.6, "1.0 KiB"},  // would round to 1024 B
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048524, "1023.9 KiB"},
        {1048575, "1.0 MiB"},  // 1023.999 KiB would print as 1024.0 KiB
        {1e9, "953.7 MiB"},
        {3.1 * 1024 * 1024 * 1024, "3.1 GiB"},
        {1099511627776, "1.0 TiB"},
        {18446744073709551615.0, "16777216.0 TiB"},  // 2^64 - 1, no larger unit
        {-1, "0 B"},
        {-1e12, "0 B"},
        {std::numeric_limits<double>::quiet_NaN(), "0 B"},
        {std::numeric_limits<double>::infinity(), "0 B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readableBytes(c.bytes), c.expected) << c.bytes;
    }
}

TEST(ReadableBytes, RatesEndInPerSecond) {
    EXPECT_EQ(readableBytes(0, Per::second), "0 B/s");
    EXPECT_EQ(readableBytes(1536, Per::second), "1.5 KiB/s");
    EXPECT_EQ(readableBytes(-5, Per::second), "0 B/s");
}

TEST(ReadableCelsius, OneDecimalWithoutANegativeZero) {
    EXPECT_EQ(readableCelsius(45.5), "45.5 \u00b0C");
    EXPECT_EQ(readableCelsius(45.54), "45.5 \u00b0C");
    EXPECT_EQ(readableCelsius(100), "100.0 \u00b0C");
    EXPECT_EQ(readableCelsius(-5), "-5.0 \u00b0C");
    // Rounded to one decimal this is zero, but plain formatting would keep the sign and print
    // -0.0.
    EXPECT_EQ(readableCelsius(-0.04), "0.0 \u00b0C");
}

TEST(ReadableUnits, KeepTheFullStopUnderAGermanLocale) {
    // A null result means that the locale could not be set and nothing changed, so the skip has
    // nothing to put back.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    std::locale::global(std::locale("de_DE.UTF-8"));
    const auto bytes = readableBytes(1536, Per::second);
    const auto celsius = readableCelsius(45.5);
    // Both locales are put back before the checks, so later tests run under the classic one
    // whatever the outcome.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(bytes, "1.5 KiB/s");
    EXPECT_EQ(celsius, "45.5 \u00b0C");
}

}  // namespace
}  // namespace telvix::common
