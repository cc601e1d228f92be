#include "monitor/registry.h"

#include "common/number_format.h"
#include "common/units.h"

namespace telvix::monitor {

std::string readable(Unit unit, double value) {
    switch (unit) {
        case Unit::Percent:
            return common::formatFixed(value, 1) + "%";
        case Unit::BytesPerSecond:
            return common::readableBytes(value, common::Per::second);
        case Unit::Celsius:
            return common::readableCelsius(value);
        case Unit::SecondsPerSecond:
            break;
    }
    return common::formatFixed(value, 3) + " s/s";
}

}  // namespace telvix::monitor
