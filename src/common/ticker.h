#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace telvix::common {

// Ticks on a fixed rhythm counted from its creation on the steady clock. At most one tick is
// pending: ticks missed while the owner was busy collapse into one, and the next falls back
// on the rhythm. Used by one thread at a time.
class Ticker {
public:
    using Clock = std::chrono::steady_clock;

    // A period that is not positive is taken as the smallest one.
    explicit Ticker(Clock::duration period);

    // Waits for the next tick and returns the time it fell due, or none as soon as stop is
    // requested. A late wait returns the latest tick that fell due, never a wake-up time, so
    // the due time plus the period is always the next tick.
    std::optional<Clock::time_point> wait(std::stop_token stop);

    Clock::duration period() const { return m_period; }

private:
    const Clock::duration m_period;
    Clock::time_point m_next;
    std::mutex m_mutex;
    std::condition_variable_any m_cv;
};

}  // namespace telvix::common
