/*
 * Runs submitted jobs one after another on a single thread. submit fills a slot under the mutex
 * and wakes run, which takes a job out, releases the mutex and calls it with the client. That
 * client belongs to run alone: setServer only changes the base and the generation, and run
 * rebuilds the client before its next job.
 */
#include "fleet/query_worker.h"

#include "common/collector.h"

namespace telvix::fleet {

QueryWorker::QueryWorker(std::size_t slots)
    : m_slots(slots), m_thread([this](std::stop_token stop) { run(stop); }) {}

QueryWorker::~QueryWorker() {
    {
        std::lock_guard lock(m_mutex);
        cancelLocked();
    }
    // Ends the wait in run; the destructor of m_thread then joins, which lasts until a running job
    // heeds its token.
    m_thread.request_stop();
}

// The caller must hold m_mutex. Between jobs m_running belongs to a finished job, so stopping it
// does not touch the next one.
void QueryWorker::cancelLocked() {
    for (auto& slot : m_slots) {
        slot.reset();
    }
    m_running.request_stop();
}

void QueryWorker::setServer(std::string base) {
    std::lock_guard lock(m_mutex);
    cancelLocked();
    m_base = std::move(base);
    ++m_serverGeneration;
}

void QueryWorker::submit(std::size_t slot, Job job) {
    {
        std::lock_guard lock(m_mutex);
        // Throws std::out_of_range for a slot beyond the count given at construction.
        m_slots.at(slot) = std::move(job);
    }
    m_wake.notify_one();
}

void QueryWorker::cancel() {
    std::lock_guard lock(m_mutex);
    cancelLocked();
}

void QueryWorker::run(std::stop_token stop) {
    common::nameThisThread("fleet queries");
    std::unique_ptr<PrometheusClient> server;
    std::uint64_t serverGeneration = 0;
    while (true) {
        Job job;
        std::stop_token jobStop;
        {
            std::unique_lock lock(m_mutex);
            const auto waiting = [this] {
                for (const auto& slot : m_slots) {
                    if (slot) {
                        return true;
                    }
                }
                return false;
            };
            // False only when a stop is requested and no job waits. A job still waiting at that
            // point is run, with its token already stopped.
            if (!m_wake.wait(lock, stop, waiting)) {
                return;
            }
            // Ends because the wait found a filled slot and the lock is still held. With slots 0
            // and 2 filled and m_nextSlot at 1, slot 2 goes first, then 0.
            while (!m_slots[m_nextSlot]) {
                m_nextSlot = (m_nextSlot + 1) % m_slots.size();
            }
            job = std::move(*m_slots[m_nextSlot]);
            // Moving the job out leaves the optional engaged, so it must be emptied explicitly.
            m_slots[m_nextSlot].reset();
            m_nextSlot = (m_nextSlot + 1) % m_slots.size();
            // A stop source cannot be rearmed, so each job gets a new one, set under the lock so
            // that a later cancel reaches this job.
            m_running = std::stop_source();
            jobStop = m_running.get_token();
            if (!server || serverGeneration != m_serverGeneration) {
                server = std::make_unique<PrometheusClient>(m_base);
                serverGeneration = m_serverGeneration;
            }
        }
        // The thread's own stop reaches the job too.
        std::stop_source both;
        // A callback on an already stopped token runs at once, so a cancel that came after the
        // lock was released is not lost.
        std::stop_callback fromThread(stop, [&both] { both.request_stop(); });
        std::stop_callback fromJob(jobStop, [&both] { both.request_stop(); });
        job(*server, both.get_token());
    }
}

}  // namespace telvix::fleet
