/*
 * Checks three formatters against tables of exact strings: formatFixed for a set number of
 * decimals, appendShortest for the shortest form of a double, and appendPadded for integers with
 * leading zeros. The last two add to a string the caller owns.
 */
#include "common/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace telvix::common {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};

TEST(FormatFixed, RoundsTheExactValueTiesToEven) {
    // A tie needs a value that binary can hold exactly: 0.125 lies midway and goes to the even
    // 0.12, and 12.375 to 12.38. The double nearest to 2.675 is slightly smaller, so it is no tie
    // and gives 2.67.
    const FixedCase cases[] = {
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1234.5, 0, "1234"},
        {1235.5, 0, "1236"},
        {7, 3, "7.000"},
        {7, 2, "7.00"},
        {12.375, 2, "12.38"},
        {12.375, 1, "12.4"},
        {0.125, 2, "0.12"},
        {2.675, 2, "2.67"},
        {-0.4, 0, "-0"},
        {0, 1, "0.0"},
        {1e21, 0, "1000000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "NaN"},
        {std::numeric_limits<double>::infinity(), 0, "+Inf"},
        {-std::numeric_limits<double>::infinity(), 2, "-Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << c.value << " %." << c.decimals;
    }
}

TEST(AppendShortest, FollowsTheEcmascriptNumberForm) {
    // Plain digits are used from 1e-6 up to, but not including, 1e21, and an exponent outside that
    // range. Negative zero loses its sign here, whereas formatFixed keeps it for -0.4.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {1024, "1024"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {-0.0, "0"},
        {1e-7, "1e-7"},
        {9.99e-7, "9.99e-7"},
        {2.5e-7, "2.5e-7"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {123456789012345680000.0, "123456789012345680000"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendShortest(out, c.value);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(AppendPadded, PadsToWidth) {
    std::string out;
    appendPadded(out, 7, 2);
    appendPadded(out, 2026, 4);
    appendPadded(out, 123, 2);
    appendPadded(out, 5, 9);
    // The width is a minimum, so 123 keeps its three digits at width 2. The pieces are 07, 2026,
    // 123 and 000000005.
    EXPECT_EQ(out, "072026123000000005");
}

}  // namespace
}  // namespace telvix::common
