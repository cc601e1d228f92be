#pragma once

#include <condition_variable>
#include <mutex>

namespace telvix::common {

// Counts running tasks; wait() returns once the count is back to zero. Thread-safe.
class WaitGroup {
public:
    void add(int n = 1) {
        std::lock_guard lock(m_mutex);
        m_count += n;
    }

    void done() {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0) {
            m_cv.notify_all();
        }
    }

    void wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count = 0;
};

}  // namespace telvix::common
