#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace telvix::common {

// Background work with a period of its own, run on a thread of its own until stopped.
struct Collector {
    std::chrono::nanoseconds period;
    // Runs on the collector's thread until stop is requested, pacing itself by period.
    std::function<void(std::stop_token stop, std::chrono::nanoseconds period)> run;
    // The thread's name, as tools list it; at most 15 bytes are kept.
    const char* name = "collector";
};

// A collector that calls collect once a period, the first time one period after its start.
Collector every(std::chrono::nanoseconds period, std::function<void()> collect,
                const char* name = "collector");

// Names the calling thread for tools; at most 15 bytes are kept.
void nameThisThread(const char* name);

// A collector that, each time it starts, makes a collect function with begin (on its own
// thread, so what that function keeps, such as the baseline of a rate, starts afresh), calls
// it at once and then once a period.
Collector freshEvery(std::chrono::nanoseconds period, std::function<std::function<void()>()> begin,
                     const char* name = "collector");

// Runs collectors, each on a std::jthread of its own, all stopped through one stop source.
// Controlled from one thread; destruction stops and joins like stop().
class CollectorGroup {
public:
    CollectorGroup() = default;
    ~CollectorGroup();
    CollectorGroup(const CollectorGroup&) = delete;
    CollectorGroup& operator=(const CollectorGroup&) = delete;

    void start(const Collector& collector);
    // Requests the stop of every collector at once, then joins their threads. The group may
    // start collectors again afterwards, under a fresh stop source.
    void stop();
    // Collectors started since the last stop.
    std::size_t size() const { return m_threads.size(); }

private:
    std::stop_source m_stop;
    std::vector<std::jthread> m_threads;
};

}  // namespace telvix::common
