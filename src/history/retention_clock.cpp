/*
 * Advances a reference time by the time passed on the boot clock, caps it at each new stamp, and
 * reports stamps that stray from that growth. noteStored may come before or after the first
 * observe; either way it can only pull the reference earlier. jumpText puts a reported jump into
 * words.
 */
#include "history/retention_clock.h"

#include <time.h>

#include <algorithm>
#include <string>

namespace telvix::history {

using namespace std::chrono;

std::optional<nanoseconds> RetentionClock::observe(system_clock::time_point stamp,
                                                   nanoseconds boot) {
    if (!m_reference) {
        m_reference = m_stored ? std::min(*m_stored, stamp) : stamp;
        m_lastStamp = stamp;
        m_lastBoot = boot;
        return std::nullopt;
    }
    const auto passed = duration_cast<system_clock::duration>(std::max(boot - m_lastBoot, 0ns));
    const nanoseconds jump = stamp - (m_lastStamp + passed);
    // From a reference of 12:00 with one minute passed, a stamp of 15:00 gives 12:01, while a
    // stamp of 11:00 gives 11:00.
    m_reference = std::min(*m_reference + passed, stamp);
    m_lastStamp = stamp;
    m_lastBoot = std::max(boot, m_lastBoot);
    if (jump > kJumpTolerance || jump < -kJumpTolerance) {
        return jump;
    }
    return std::nullopt;
}

void RetentionClock::noteStored(system_clock::time_point newest) {
    m_stored = m_stored ? std::min(*m_stored, newest) : newest;
    if (m_reference) {
        m_reference = std::min(*m_reference, newest);
    }
}

nanoseconds bootClockNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec);
}

std::string jumpText(nanoseconds jump) {
    const auto size = jump < 0ns ? -jump : jump;
    std::string text = jump < 0ns ? "back by " : "forward by ";
    const auto say = [&](long long n, const char* unit) {
        text += std::to_string(n) + ' ' + unit + (n == 1 ? "" : "s");
    };
    // The unit changes at two, so 47 hours stays in hours and 48 hours becomes 2 days.
    if (size >= days(2)) {
        say(round<days>(size).count(), "day");
    } else if (size >= hours(2)) {
        say(round<hours>(size).count(), "hour");
    } else {
        say(round<minutes>(size).count(), "minute");
    }
    return text;
}

}  // namespace telvix::history
