#include "common/units.h"

#include <array>
#include <cmath>
#include <string_view>

#include "common/number_format.h"

namespace telvix::common {

std::string readableBytes(double bytes, Per per) {
    if (!(bytes > 0) || std::isinf(bytes)) {
        bytes = 0;
    }
    constexpr std::array<std::string_view, 4> larger = {"KiB", "MiB", "GiB", "TiB"};
    std::string out;
    // Rounded before the unit is chosen, so 1023.7 B and 1048575 B move up a unit instead of
    // printing as "1024 B" and "1024.0 KiB".
    if (std::round(bytes) < 1024) {
        appendFixed(out, bytes, 0);
        out += " B";
    } else {
        double scaled = bytes / 1024;
        std::size_t unit = 0;
        while (unit + 1 < larger.size() && std::round(scaled * 10) / 10 >= 1024) {
            scaled /= 1024;
            ++unit;
        }
        appendFixed(out, scaled, 1);
        out += ' ';
        out += larger[unit];
    }
    if (per == Per::second) {
        out += "/s";
    }
    return out;
}

std::string readableCelsius(double celsius) {
    // A reading a hair below zero would otherwise print as "-0.0".
    if (std::abs(celsius) < 0.05) {
        celsius = 0;
    }
    std::string out;
    appendFixed(out, celsius, 1);
    out += " \u00b0C";
    return out;
}

}  // namespace telvix::common
