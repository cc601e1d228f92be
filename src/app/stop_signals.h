#pragma once

#include <signal.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "common/unique_fd.h"

namespace telvix::app {

// While it is held, SIGINT and SIGTERM request a stop instead of ending the process at once, so
// a command can end its tools and remove its temporary file first; release then ends the
// process by the signal that came, as it would have ended without the guard. A signal ignored
// when the guard is made stays ignored. Make it on the main thread before any other thread
// starts, so that every thread leaves the signals to it; one guard at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    std::stop_token token() const { return m_stop.get_token(); }

    // Gives the signals their own effect again: one that came while held ends the process now,
    // and so does any later one. Calling it again does nothing.
    void release();

private:
    sigset_t m_signals;
    sigset_t m_previousMask;
    std::stop_source m_stop;
    std::atomic<int> m_received = 0;
    common::UniqueFd m_signalFd;
    common::UniqueFd m_wakeFd;
    std::jthread m_watch;
    bool m_held = false;
};

}  // namespace telvix::app
