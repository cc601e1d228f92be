#include "scheduler/engine.h"

#include <chrono>
#include <utility>

#include "common/collector.h"
#include "common/ticker.h"

namespace telvix::scheduler {

using common::Timestamp;
using namespace std::chrono_literals;

Engine::Engine(Job job, common::TickClock& clock) : m_job(std::move(job)), m_clock(clock) {}

Engine::~Engine() {
    Stop();
}

std::optional<common::Error> Engine::Start(const Config& cfg) {
    if (auto error = Validate(cfg)) {
        return error;
    }
    std::jthread previous;
    {
        std::lock_guard lock(m_mu);
        if (m_running) {
            return std::nullopt;
        }
        m_cfg = cfg;
        m_running = true;
        const Timestamp now = wallNow();
        m_status = {};
        m_status.Running = true;
        m_status.Mode = cfg.Mode;
        m_status.StartedAt = now;
        emitLocked({kEventStatus, now, m_status, "Started"});
        previous = std::exchange(m_task, std::jthread([this, cfg](std::stop_token stop) {
                                     common::nameThisThread("logging");
                                     run(stop, cfg);
                                 }));
    }
    // Idle with a task left means that task ended its own run; it needs no lock to finish.
    if (previous.joinable()) {
        previous.join();
    }
    return std::nullopt;
}

void Engine::Stop() {
    stopNoWait("Stopped").request_stop();
    std::jthread finished;
    {
        std::lock_guard lock(m_mu);
        finished = std::move(m_task);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

scheduler::Status Engine::Status() const {
    std::lock_guard lock(m_mu);
    return m_status;
}

common::BoundedQueue<Event>& Engine::Events() {
    return m_events;
}

void Engine::run(std::stop_token stop, Config cfg) {
    if (cfg.Mode == kModeInterval) {
        runInterval(stop, cfg.Interval);
    } else if (cfg.Mode == kModeRolling) {
        runRolling();
    } else if (cfg.Mode == kModeCron) {
        runCron();
    }
}

void Engine::runInterval(std::stop_token stop, const IntervalConfig& interval) {
    if (interval.RunOnStart) {
        doJob(stop);
    }
    // The limit counts from here, so a slow first job does not eat into it.
    const auto start = m_clock.now();
    common::Ticker ticker(interval.Every, m_clock);
    for (;;) {
        const auto due = ticker.wait(stop);
        if (!due) {
            return;  // whoever cancelled has already reported the stop
        }
        // A tick served late, behind a slow job, keeps its own time, and NextRun its rhythm.
        const Timestamp tick = Timestamp::local(m_clock.wallTime(*due));
        if (interval.StopAfter > 0ns && *due - start >= interval.StopAfter) {
            break;
        }
        {
            std::lock_guard lock(m_mu);
            m_status.NextRun = Timestamp::local(tick.time + interval.Every);
        }
        emit({kEventTick, tick, Status(), "Generating Snapshot"});
        doJob(stop);
    }
    stopNoWait("Completed").request_stop();
}

void Engine::runRolling() {
    const Timestamp now = wallNow();
    emit({kEventError, now, Status(), "rolling mode not wired yet"});
    stopNoWait("rolling mode not wired").request_stop();
}

void Engine::doJob(std::stop_token stop) {
    // Unlocked, so Status and Stop stay responsive however long the job takes.
    const std::optional<common::Error> error = m_job(stop);
    std::lock_guard lock(m_mu);
    const Timestamp now = wallNow();
    m_status.LastRun = now;
    ++m_status.Count;
    if (error) {
        m_status.LastError = error->message;
        emitLocked({kEventError, now, m_status, error->message});
    } else {
        m_status.LastError.clear();
        emitLocked({kEventStatus, now, m_status, "[Pause Interval]"});
    }
}

std::stop_source Engine::stopNoWait(std::string note) {
    std::lock_guard lock(m_mu);
    if (!m_running) {
        return std::stop_source(std::nostopstate);
    }
    m_running = false;
    const Timestamp now = wallNow();
    m_status.Running = false;
    m_status.StoppedAt = now;
    emitLocked({kEventStop, now, m_status, std::move(note)});
    return m_task.get_stop_source();
}

void Engine::Note(std::string note) {
    std::lock_guard lock(m_mu);
    emitLocked({kEventStatus, wallNow(), m_status, std::move(note)});
}

void Engine::emit(Event event) {
    std::lock_guard lock(m_mu);
    emitLocked(std::move(event));
}

Timestamp Engine::wallNow() const {
    return Timestamp::local(m_clock.wallTime(m_clock.now()));
}

void Engine::emitLocked(Event event) {
    // Never waits on the consumer: a full queue drops the event, the state is updated anyway.
    m_events.tryPush(std::move(event));
}

}  // namespace telvix::scheduler
