#pragma once

#include <string>

namespace telvix::common {

// printf-style "%.Nf" with a full stop whatever the locale: the exact value of the double
// rounded to N decimals, ties to even. NaN and infinities print as NaN, +Inf and -Inf.
std::string formatFixed(double value, int decimals);
void appendFixed(std::string& out, double value, int decimals);

// The shortest decimal that reads back as the same double, in the ECMAScript number form:
// plain notation from 1e-6 up to 1e21, exponent notation (1e+21, 2.5e-7) outside it.
// The value must be finite.
void appendShortest(std::string& out, double value);

// Decimal digits of an integer, zero-padded on the left to at least width digits.
void appendPadded(std::string& out, long long value, int width);

}  // namespace telvix::common
