#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

#include "common/bounded_queue.h"
#include "common/error.h"
#include "common/wait_group.h"
#include "scheduler/config.h"
#include "scheduler/events.h"

namespace telvix::scheduler {

// Runs on the engine's run task with the run's cancellation; none on success.
using Job = std::function<std::optional<common::Error>(std::stop_token)>;

// Runs one job on a background task as a Config prescribes and reports every step as an
// Event. Start and Stop from one controlling thread; Status and Events from any thread.
// Stop must not be called from inside the job.
class Engine {
public:
    static constexpr std::size_t kEventCapacity = 64;

    explicit Engine(Job job);
    ~Engine();  // stops and waits for the run task
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::optional<common::Error> Start(const Config& cfg);
    void Stop();
    scheduler::Status Status() const;
    common::BoundedQueue<Event>& Events();

private:
    // ... filled in by the implementation
};

}  // namespace telvix::scheduler
