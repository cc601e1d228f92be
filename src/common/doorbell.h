#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace telvix::common {

// Lets one consumer sleep until any of several producers rings, without polling.
// Read generation() before checking the queues, then waitPast() that value: no ring is missed.
class Doorbell {
public:
    void ring() {
        {
            std::lock_guard lock(m_mutex);
            ++m_generation;
        }
        m_cv.notify_all();
    }

    std::uint64_t generation() {
        std::lock_guard lock(m_mutex);
        return m_generation;
    }

    // Returns false when stop was requested before a new ring.
    bool waitPast(std::uint64_t seen, std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait(lock, stop, [&] { return m_generation != seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::uint64_t m_generation = 0;
};

}  // namespace telvix::common
