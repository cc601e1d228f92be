#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "common/ticker.h"

namespace telvix::common::testing {

// A tick clock that moves only when the test moves it. A thread waiting on it can be seen,
// with the time it waits for, so a test hands out ticks one by one, however slow the machine.
class ManualTickClock final : public TickClock {
public:
    explicit ManualTickClock(time_point start = std::chrono::steady_clock::now()) : m_now(start) {}

    time_point now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    void waitUntil(time_point at, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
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

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    time_point m_now;
    std::optional<time_point> m_waitingFor;
};

}  // namespace telvix::common::testing
