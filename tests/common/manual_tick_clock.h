#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "common/ticker.h"

namespace telvix::common::testing {

// A tick clock that moves only when the test moves it, or, when it leaps, to whatever time a
// thread waits for. A thread waiting on it can be seen, with the time it waits for, so a test
// hands out ticks one by one, however slow the machine. Its wall clock moves with it from a
// fixed reading.
class ManualTickClock final : public TickClock {
public:
    enum class Waits { Block, Leap };

    explicit ManualTickClock(Waits waits = Waits::Block) : m_waits(waits) {}

    time_point now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    std::chrono::system_clock::time_point wallTime(time_point at) const override {
        return kWallStart +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(at - kStart);
    }

    void waitUntil(time_point at, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        if (m_waits == Waits::Leap) {
            m_now = std::max(m_now, at);
            return;
        }
        m_waitingFor = at;
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return m_now >= at; });
        m_waitingFor.reset();
        m_changed.notify_all();
    }

    void advance(std::chrono::nanoseconds by) {
        std::lock_guard lock(m_mutex);
        m_now += std::chrono::duration_cast<time_point::duration>(by);
        m_changed.notify_all();
    }

    // The time a thread waits for, once one waits on the clock; none when none has after a
    // minute, which on any machine means none will.
    std::optional<time_point> awaitWaiter() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(1),
                           [&] { return m_waitingFor && *m_waitingFor > m_now; });
        return m_waitingFor && *m_waitingFor > m_now ? m_waitingFor : std::nullopt;
    }

    // 2024-03-09 11:11:11 UTC.
    static constexpr std::chrono::system_clock::time_point kWallStart{
        std::chrono::seconds(1709982671)};
    static constexpr time_point kStart{std::chrono::hours(1)};

private:
    const Waits m_waits;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    time_point m_now = kStart;
    std::optional<time_point> m_waitingFor;
};

}  // namespace telvix::common::testing
