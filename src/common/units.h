#pragma once

#include <string>

namespace telvix::common {

enum class Per { none, second };

// A byte count or byte rate a person reads at a glance, in IEC units: "0 B", "1023 B",
// "1.5 KiB", "953.7 MiB", "16777216.0 TiB"; "/s" after it for a rate. Whole bytes below 1 KiB,
// one decimal from KiB on, a full stop whatever the locale. Negative and non-finite input is
// clamped to "0 B": a count or rate below zero only comes from a fault upstream, and a number
// that looks real would hide it less well than a zero.
std::string readableBytes(double bytes, Per per = Per::none);

// A temperature in degrees Celsius with one decimal: "45.5 °C", "-5.0 °C".
std::string readableCelsius(double celsius);

}  // namespace telvix::common
