#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "common/bounded_queue.h"
#include "common/error.h"
#include "common/ticker.h"
#include "scheduler/config.h"
#include "scheduler/events.h"

namespace telvix::scheduler {

// Runs on the engine's run task with the run's cancellation; none on success.
using Job = std::function<std::optional<common::Error>(std::stop_token)>;

// Runs one job on a background task as a Config prescribes and reports every step as an
// Event. Start and Stop from one controlling thread; Status and Events from any thread.
// Stop must not be called from inside the job. Its ticks and the times it reports come from
// clock.
class Engine {
public:
    static constexpr std::size_t kEventCapacity = 64;

    explicit Engine(Job job, common::TickClock& clock = common::steadyTickClock());
    ~Engine();  // stops and waits for the run task
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::optional<common::Error> Start(const Config& cfg);
    void Stop();
    scheduler::Status Status() const;
    common::BoundedQueue<Event>& Events();
    // From inside the job: a status event with note, in the one queue, so it stands after the
    // tick that started the job and before the event that ends it.
    void Note(std::string note);

private:
    void run(std::stop_token stop, Config cfg);
    void runInterval(std::stop_token stop, const IntervalConfig& interval);
    void runRolling();
    void runCron();
    void doJob(std::stop_token stop);
    // Ends the active run, if any, and returns its stop source (none when idle). The caller
    // requests the stop once m_mu is released, as a stop callback of the job may take time.
    std::stop_source stopNoWait(std::string note);
    void emit(Event event);
    void emitLocked(Event event);  // m_mu held
    common::Timestamp wallNow() const;

    // Guards the run state, m_task and every put into m_events, so that events reporting a
    // change enter the queue in the order of the changes.
    mutable std::mutex m_mu;
    Config m_cfg;
    const Job m_job;
    common::TickClock& m_clock;
    bool m_running = false;
    scheduler::Status m_status;
    common::BoundedQueue<Event> m_events{kEventCapacity};
    // The latest run task; its stop token is the run's cancellation. A task that ended its
    // own run is joined by the next Start or Stop.
    std::jthread m_task;
};

}  // namespace telvix::scheduler
