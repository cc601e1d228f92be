#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "common/doorbell.h"

namespace telvix::common {

// A queue of fixed capacity whose puts never wait: a put into a full queue drops the item.
// Any thread may push or pop.
template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Rung after every accepted push, so a consumer can wait on several queues at once.
    // Set before the queue is shared between threads.
    void setDoorbell(std::shared_ptr<Doorbell> doorbell) { m_doorbell = std::move(doorbell); }

    // Returns false when the queue is full and the item was dropped.
    bool tryPush(T item) {
        {
            std::lock_guard lock(m_mutex);
            if (m_items.size() >= m_capacity) {
                return false;
            }
            m_items.push_back(std::move(item));
        }
        m_cv.notify_one();
        if (m_doorbell) {
            m_doorbell->ring();
        }
        return true;
    }

    std::optional<T> tryPop() {
        std::lock_guard lock(m_mutex);
        return takeFrontLocked();
    }

    // Waits for an item; empty when stop is requested first.
    std::optional<T> pop(std::stop_token stop = {}) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait(lock, stop, [&] { return !m_items.empty(); })) {
            return std::nullopt;
        }
        return takeFrontLocked();
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    std::size_t capacity() const { return m_capacity; }

private:
    std::optional<T> takeFrontLocked() {
        if (m_items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        return item;
    }

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<T> m_items;
    std::shared_ptr<Doorbell> m_doorbell;
};

}  // namespace telvix::common
