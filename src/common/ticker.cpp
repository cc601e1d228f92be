/*
 * Implements the steady clock a ticker uses by default, and the ticker's rhythm. The rhythm lives
 * in m_next, the time of the tick not yet handed out: the constructor sets it one period ahead,
 * and a completed wait sleeps if needed, works out which tick is due and moves m_next one period
 * past it.
 */
#include "common/ticker.h"

#include <condition_variable>
#include <mutex>

namespace telvix::common {
namespace {

// Periods of centuries are legal; the rhythm then saturates instead of overflowing.
Ticker::Clock::time_point later(Ticker::Clock::time_point from, Ticker::Clock::duration by) {
    // Comparing with the room left avoids computing from + by, which could overflow.
    const auto room = Ticker::Clock::time_point::max() - from;
    return by >= room ? Ticker::Clock::time_point::max() : from + by;
}

class SteadyTickClock final : public TickClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    // Through both clocks' readings now.
    std::chrono::system_clock::time_point wallTime(time_point at) const override {
        const auto ago = now() - at;
        return std::chrono::system_clock::now() -
               std::chrono::duration_cast<std::chrono::system_clock::duration>(ago);
    }
    void waitUntil(time_point at, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies this condition and its predicate stays false, so spurious wake-ups go
        // back to sleep until the deadline or a stop request.
        wake.wait_until(lock, stop, at, [] { return false; });
    }
};

}  // namespace

TickClock& steadyTickClock() {
    static SteadyTickClock clock;
    return clock;
}

Ticker::Ticker(Clock::duration period, TickClock& clock)
    : m_period(period > Clock::duration::zero() ? period : Clock::duration(1)),
      m_clock(clock),
      m_next(later(clock.now(), m_period)) {}

std::optional<Ticker::Clock::time_point> Ticker::wait(std::stop_token stop) {
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (m_clock.now() < m_next) {
        m_clock.waitUntil(m_next, stop);
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    // The ticks that fell due meanwhile collapse into the latest of them.
    const auto now = m_clock.now();
    // With a period of 10, m_next at 100 and now at 125, missed is 2, due is 120 and m_next
    // becomes 130.
    const auto missed = now > m_next ? (now - m_next) / m_period : 0;
    const auto due = later(m_next, missed * m_period);
    m_next = later(due, m_period);
    return due;
}

}  // namespace telvix::common
