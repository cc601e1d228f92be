/*
 * Appends numbers to strings through std::to_chars, so the locale plays no part. formatFixed wraps
 * appendFixed; appendShortest lays out digits and exponent itself and leaves the exponent's digits
 * to appendPadded.
 */
#include "common/number_format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace telvix::common {

std::string formatFixed(double value, int decimals) {
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

void appendFixed(std::string& out, double value, int decimals) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    // 1e308 with a few decimals fits comfortably.
    std::array<char, 400> buffer{};
    // The largest double takes 309 digits, a sign and a point, which leaves room for 89 decimals.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    out.append(buffer.data(), result.ptr);
}

void appendShortest(std::string& out, double value) {
    if (value == 0) {
        out += '0';  // negative zero included, as ECMAScript prints it
        return;
    }
    // The shortest round-trip digits come from the scientific form; they are then laid out
    // the way ECMAScript does, with zeros (never further digits) filling up to the point.
    std::array<char, 64> buffer{};
    const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific)
                          .ptr;
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    // For 1234.5 the text is 1.2345e+03, which gives digits 12345, exponent 3 and pointAt 4.
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, e));
    if (digits.size() > 1) {
        digits.erase(1, 1);  // the decimal point after the first digit
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so the comparison adds one to step over a plus.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                    exponent);

    const int pointAt = exponent + 1;  // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    if (exponent >= -6 && exponent < 21) {
        // For 0.00012 the digits are 12 and pointAt is -3, so three zeros follow the point.
        if (pointAt <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-pointAt), '0');
            out += digits;
        } else if (pointAt >= count) {
            // For 1500 the digits are 15 and pointAt is 4, so two zeros are added.
            out += digits;
            out.append(static_cast<std::size_t>(pointAt - count), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(pointAt));
            out += '.';
            out.append(digits, static_cast<std::size_t>(pointAt));
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    // to_chars writes at least two exponent digits; going through an int turns e-07 into e-7.
    appendPadded(out, exponent < 0 ? -exponent : exponent, 1);
}

void appendPadded(std::string& out, long long value, int width) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const auto length = static_cast<int>(result.ptr - buffer.data());
    // The sign is not counted in width: -5 at width 3 gives -005. Longer numbers are written
    // whole.
    out.append(static_cast<std::size_t>(width > length ? width - length : 0), '0');
    out.append(buffer.data(), result.ptr);
}

}  // namespace telvix::common
