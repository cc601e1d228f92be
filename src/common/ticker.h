#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

namespace telvix::common {

// The time a ticker keeps and waits for: the steady clock in the program; tests move one of
// their own, so that no test waits for real time or judges how fast a machine is.
class TickClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~TickClock() = default;
    virtual time_point now() const = 0;
    // The wall-clock reading of an instant of this clock.
    virtual std::chrono::system_clock::time_point wallTime(time_point at) const = 0;
    // Returns once now() has reached at, or as soon as stop is requested.
    virtual void waitUntil(time_point at, std::stop_token stop) = 0;
};

// The steady clock. Any thread.
TickClock& steadyTickClock();

// Ticks on a fixed rhythm counted from its creation on its clock. At most one tick is
// pending: ticks missed while the owner was busy collapse into one, and the next falls back
// on the rhythm. Used by one thread at a time.
class Ticker {
public:
    using Clock = std::chrono::steady_clock;

    // A period that is not positive is taken as the smallest one.
    explicit Ticker(Clock::duration period, TickClock& clock = steadyTickClock());

    // Waits for the next tick and returns the time it fell due, or none as soon as stop is
    // requested. A late wait returns the latest tick that fell due, never a wake-up time, so
    // the due time plus the period is always the next tick.
    std::optional<Clock::time_point> wait(std::stop_token stop);

    Clock::duration period() const { return m_period; }

private:
    const Clock::duration m_period;
    TickClock& m_clock;
    Clock::time_point m_next;
};

}  // namespace telvix::common
