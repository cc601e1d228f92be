#include "common/ticker.h"

namespace telvix::common {

Ticker::Ticker(Clock::duration period) : m_period(period), m_next(Clock::now() + period) {}

bool Ticker::wait(std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    const auto now = Clock::now();
    if (now >= m_next) {
        // The pending tick is served at once; the ones missed behind it are dropped.
        const auto missed = (now - m_next) / m_period;
        m_next += (missed + 1) * m_period;
        return true;
    }
    std::unique_lock lock(m_mutex);
    m_cv.wait_until(lock, stop, m_next, [] { return false; });
    if (stop.stop_requested()) {
        return false;
    }
    m_next += m_period;
    return true;
}

}  // namespace telvix::common
