/*
 * Turns instants into fixed text forms and supplies the current time. The forms share one path:
 * civil() applies the stored offset and splits the instant into calendar and clock fields, and the
 * append helpers write these to a string. The zone shown therefore comes from the Timestamp, not
 * from the machine that formats it. now() also consults a process-wide frozen instant, which a
 * FrozenWallClock sets and clears.
 */
#include "common/timestamp.h"

#include <atomic>
#include <ctime>
#include <limits>

#include "common/number_format.h"

namespace telvix::common {
namespace {

using namespace std::chrono;

struct CivilTime {
    int year;
    unsigned month, day, hour, minute, second;
    long nanos;
};

CivilTime civil(const Timestamp& ts) {
    const auto shifted = ts.time + ts.offset;
    // floor rounds towards the past, so the time since midnight stays non-negative before 1970
    // too: one second before the epoch falls on 1969-12-31 at 23:59:59.
    const auto day = floor<days>(shifted);
    const year_month_day ymd{day};
    const auto sinceMidnight = duration_cast<nanoseconds>(shifted - day);
    const hh_mm_ss<nanoseconds> clock{sinceMidnight};
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<unsigned>(clock.hours().count()),
            static_cast<unsigned>(clock.minutes().count()),
            static_cast<unsigned>(clock.seconds().count()),
            static_cast<long>(clock.subseconds().count())};
}

void appendZone(std::string& out, seconds offset) {
    if (offset.count() == 0) {
        out += 'Z';
        return;
    }
    out += offset.count() < 0 ? '-' : '+';
    // The sign is already written, so hours and minutes come from the magnitude: -12600 seconds
    // gives "-03:30". Seconds beyond whole minutes are dropped.
    const long long total = offset.count() < 0 ? -offset.count() : offset.count();
    appendPadded(out, total / 3600, 2);
    out += ':';
    appendPadded(out, (total / 60) % 60, 2);
}

void appendClock(std::string& out, const CivilTime& c, const char* separator) {
    appendPadded(out, c.hour, 2);
    out += separator;
    appendPadded(out, c.minute, 2);
    out += separator;
    appendPadded(out, c.second, 2);
}

void appendDate(std::string& out, const CivilTime& c, const char* separator) {
    appendPadded(out, c.year, 4);
    out += separator;
    appendPadded(out, c.month, 2);
    out += separator;
    appendPadded(out, c.day, 2);
}

std::string dateTime(const CivilTime& c, char separator) {
    std::string out;
    out.reserve(32);
    appendDate(out, c, "-");
    out += separator;
    appendClock(out, c, ":");
    return out;
}

// The frozen instant's count since the epoch; kNotFrozen while the system clock rules.
constexpr system_clock::rep kNotFrozen = std::numeric_limits<system_clock::rep>::min();
std::atomic<system_clock::rep> frozenAt{kNotFrozen};

}  // namespace

FrozenWallClock::FrozenWallClock(system_clock::time_point at) {
    frozenAt = at.time_since_epoch().count();
}

FrozenWallClock::~FrozenWallClock() {
    // Goes back to the system clock, not to an earlier frozen instant, which is why two must not
    // overlap.
    frozenAt = kNotFrozen;
}

Timestamp Timestamp::now() {
    // Read once, so the test and the conversion see the same value even if another thread releases
    // the clock in between.
    const system_clock::rep frozen = frozenAt.load();
    return local(frozen == kNotFrozen ? system_clock::now()
                                      : system_clock::time_point(system_clock::duration(frozen)));
}

Timestamp Timestamp::local(system_clock::time_point time) {
    const std::time_t seconds = system_clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {time, std::chrono::seconds(parts.tm_gmtoff)};
}

std::string Timestamp::fileNameForm() const {
    const CivilTime c = civil(*this);
    std::string out;
    appendDate(out, c, "");
    out += '_';
    appendClock(out, c, "");
    return out;
}

std::string Timestamp::displayForm() const {
    return dateTime(civil(*this), ' ');
}

std::string Timestamp::csvForm() const {
    std::string out = dateTime(civil(*this), 'T');
    appendZone(out, offset);
    return out;
}

std::string Timestamp::jsonForm() const {
    const CivilTime c = civil(*this);
    std::string out = dateTime(c, 'T');
    if (c.nanos != 0) {
        std::string fraction;
        appendPadded(fraction, c.nanos, 9);
        // Nine digits keep the leading zeros that give the fraction its scale: 5000000 ns becomes
        // "005000000" and ends as ".005". As nanos is not zero, there is a digit for the search to
        // find.
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += '.';
        out += fraction;
    }
    appendZone(out, offset);
    return out;
}

std::string Timestamp::clockForm() const {
    std::string out;
    appendClock(out, civil(*this), ":");
    return out;
}

}  // namespace telvix::common
