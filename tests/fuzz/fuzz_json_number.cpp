// Any double through the shortest JSON number form: every 8 bytes of the input as a bit
// pattern, and the input read as decimal text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "check.h"
#include "common/number_format.h"
#include "json_reader.h"

namespace {

using telvix::fuzz::check;

// Bit for bit, except that negative zero is written as plain 0.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

double readBack(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    check(end == text.c_str() + text.size(), "strtod reads the whole number");
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ECMAScript's two layouts: 123.45 and 0.00012 inside the plain range, 1.2345e+21 and
// 1e-7 outside it; no needless zeros in either.
void checkLayout(std::string_view text, double value) {
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    const bool plainRange = value == 0 || (std::fabs(value) >= 1e-6 && std::fabs(value) < 1e21);
    const auto e = text.find('e');
    check((e == std::string_view::npos) == plainRange, "exponent form exactly outside 1e-6..1e21");
    const std::string_view mantissa = text.substr(0, e);
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    check(allDigits(whole), "digits before any point");
    if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        check(allDigits(fraction) && !fraction.ends_with('0'), "a fraction without trailing 0");
    }
    if (plainRange) {
        check(whole == "0" || !whole.starts_with('0'), "no leading zeros");
        check(whole != "0" || point != std::string_view::npos || value == 0, "0 only for zero");
        return;
    }
    check(whole.size() == 1 && whole != "0", "one non-zero digit before the point");
    const std::string_view exponent = text.substr(e + 1);
    check(exponent.size() >= 2 && (exponent[0] == '+' || exponent[0] == '-'), "a signed exponent");
    check(allDigits(exponent.substr(1)) && exponent[1] != '0', "no leading zeros in the exponent");
}

// Significant digits and the power of ten of their last digit.
struct Decimal {
    std::string digits;
    int power = 0;
};

Decimal significant(std::string_view text) {
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    Decimal d;
    if (e != std::string_view::npos) {
        d.power = std::atoi(std::string(text.substr(e + 1)).c_str());
    }
    const std::string_view mantissa = text.substr(0, e);
    const auto point = mantissa.find('.');
    d.digits = std::string(mantissa.substr(0, point));
    if (point != std::string_view::npos) {
        d.digits += mantissa.substr(point + 1);
        d.power -= static_cast<int>(mantissa.size() - point - 1);
    }
    d.digits.erase(0, d.digits.find_first_not_of('0'));
    while (d.digits.ends_with('0')) {
        d.digits.pop_back();
        ++d.power;
    }
    return d;
}

std::string incremented(std::string digits) {
    auto i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
        digits[--i] = '0';
    }
    if (i == 0) {
        return "1" + digits;
    }
    ++digits[i - 1];
    return digits;
}

// No decimal with one digit fewer reads back as the value. The span of decimals that read
// back as it holds the output and has no gaps, so if any shorter decimal lies in it, one of
// the output's two neighbours at that precision does.
void checkShortest(std::string_view text, double value) {
    const Decimal d = significant(text);
    check(!d.digits.empty() && d.digits.size() <= 17, "at most 17 significant digits");
    if (d.digits.size() == 1) {
        return;
    }
    const std::string sign = value < 0 ? "-" : "";
    const std::string shorter = d.digits.substr(0, d.digits.size() - 1);
    const std::string power = "e" + std::to_string(d.power + 1);
    for (const std::string& candidate : {shorter, incremented(shorter)}) {
        check(!sameDouble(readBack(sign + candidate + power), value), "the shortest digits");
    }
}

void checkNumber(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    std::string text;
    telvix::common::appendShortest(text, value);
    const auto read = telvix::fuzz::readJSON(text);
    check(read.value && std::holds_alternative<telvix::fuzz::JsonNumber>(read.value->value),
          "the output is a JSON number");
    check(sameDouble(readBack(text), value), "the number reads back as the same double");
    checkLayout(text, value);
    if (value != 0) {
        checkShortest(text, value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        checkNumber(value);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkNumber(std::strtod(text.c_str(), nullptr));
    return 0;
}
