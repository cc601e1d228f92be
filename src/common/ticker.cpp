#include "common/ticker.h"

namespace telvix::common {
namespace {

// Periods of centuries are legal; the rhythm then saturates instead of overflowing.
Ticker::Clock::time_point later(Ticker::Clock::time_point from, Ticker::Clock::duration by) {
    const auto room = Ticker::Clock::time_point::max() - from;
    return by >= room ? Ticker::Clock::time_point::max() : from + by;
}

}  // namespace

Ticker::Ticker(Clock::duration period)
    : m_period(period > Clock::duration::zero() ? period : Clock::duration(1)),
      m_next(later(Clock::now(), m_period)) {}

bool Ticker::wait(std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    const auto now = Clock::now();
    if (now >= m_next) {
        // The pending tick is served at once; the ones missed behind it are dropped.
        const auto missed = (now - m_next) / m_period;
        m_next = later(m_next, (missed + 1) * m_period);
        return true;
    }
    std::unique_lock lock(m_mutex);
    m_cv.wait_until(lock, stop, m_next, [] { return false; });
    if (stop.stop_requested()) {
        return false;
    }
    m_next = later(m_next, m_period);
    return true;
}

}  // namespace telvix::common
