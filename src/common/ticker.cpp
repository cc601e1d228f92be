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

std::optional<Ticker::Clock::time_point> Ticker::wait(std::stop_token stop) {
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (Clock::now() < m_next) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_until(lock, stop, m_next, [] { return false; });
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    // The ticks that fell due meanwhile collapse into the latest of them.
    const auto now = Clock::now();
    const auto missed = now > m_next ? (now - m_next) / m_period : 0;
    const auto due = later(m_next, missed * m_period);
    m_next = later(due, m_period);
    return due;
}

}  // namespace telvix::common
