#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace telvix::common {

// A queue with no buffer: send() returns only once a receiver has taken the value.
// Any thread may send, receive or close.
template <typename T>
class Handoff {
public:
    Handoff() = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    // Waits until the value is taken. Returns false, dropping the value, when the queue is closed.
    bool send(T value) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_closed || !m_slot; });
        if (m_closed) {
            return false;
        }
        m_slot.emplace(std::move(value));
        const auto ticket = ++m_sent;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_taken >= ticket || m_closed; });
        if (m_taken < ticket) {
            m_slot.reset();
            m_cv.notify_all();
            return false;
        }
        return true;
    }

    // Waits for a value; empty once the queue is closed.
    std::optional<T> receive() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_closed || m_slot; });
        if (!m_slot) {
            return std::nullopt;
        }
        std::optional<T> value = std::move(m_slot);
        m_slot.reset();
        ++m_taken;
        m_cv.notify_all();
        return value;
    }

    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::optional<T> m_slot;
    unsigned long long m_sent = 0;
    unsigned long long m_taken = 0;
    bool m_closed = false;
};

}  // namespace telvix::common
