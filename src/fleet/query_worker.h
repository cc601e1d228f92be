#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fleet/prometheus_client.h"

namespace telvix::fleet {

// Runs questions to one Prometheus server on a thread of its own, so the caller never waits for
// the network. Each slot holds at most one waiting job: a newer one replaces it, so a slow or
// silent server makes nothing pile up. Jobs run one at a time, the slots taken in turn.
// Controlled from one thread; jobs run on the worker's.
class QueryWorker {
public:
    // The job's stop token is requested when the server changes, on cancel, and on destruction.
    using Job = std::function<void(PrometheusClient& server, std::stop_token stop)>;

    explicit QueryWorker(std::size_t slots);
    ~QueryWorker();  // stops the running job and joins
    QueryWorker(const QueryWorker&) = delete;
    QueryWorker& operator=(const QueryWorker&) = delete;

    // Jobs submitted from now on ask base; waiting jobs are dropped, a running one stopped.
    void setServer(std::string base);
    void submit(std::size_t slot, Job job);
    // Drops the waiting jobs and stops the running one.
    void cancel();

private:
    void run(std::stop_token stop);
    void cancelLocked();

    std::mutex m_mutex;  // guards everything below but the thread
    std::condition_variable_any m_wake;
    std::vector<std::optional<Job>> m_slots;
    std::size_t m_nextSlot = 0;
    std::string m_base;
    std::uint64_t m_serverGeneration = 0;
    std::stop_source m_running;  // of the job that runs now
    std::jthread m_thread;       // last: ends before the members it uses
};

}  // namespace telvix::fleet
