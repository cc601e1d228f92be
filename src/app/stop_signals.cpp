/*
 * Turns SIGINT and SIGTERM into a stop request for as long as the guard is held. The constructor
 * blocks them and starts a thread that polls two descriptors: a signalfd that yields the signals
 * and an eventfd through which release ends the thread. What the thread saw reaches release
 * through m_received. The order in release matters: the thread is joined before its descriptors
 * close, and the mask comes back before the signal is raised.
 */
#include "app/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace telvix::app {
namespace {

bool ignored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&m_signals);
    for (const int signal : {SIGINT, SIGTERM}) {
        if (!ignored(signal)) {
            sigaddset(&m_signals, signal);
        }
    }
    // A signalfd yields only signals that stay blocked, and a new thread inherits the mask, so
    // this comes before m_watch starts.
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previousMask);
    // Set before the descriptors are made, so that release restores the mask when one of them
    // fails.
    m_held = true;
    m_signalFd.reset(::signalfd(-1, &m_signals, SFD_CLOEXEC | SFD_NONBLOCK));
    m_wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_signalFd || !m_wakeFd) {
        // Without a way to watch them, the signals keep their own effect.
        release();
        return;
    }
    m_watch = std::jthread([this] {
        pollfd fds[] = {{m_signalFd.get(), POLLIN, 0}, {m_wakeFd.get(), POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Tested before the signal: one that arrives together with the wake stays pending, and
            // takes effect when release restores the mask.
            if (fds[1].revents != 0) {
                return;
            }
            signalfd_siginfo info{};
            if (::read(m_signalFd.get(), &info, sizeof info) == sizeof info) {
                int none = 0;
                // Only the first signal is kept: the exchange succeeds while m_received is 0, so a
                // SIGTERM after a SIGINT leaves SIGINT as the one to end by.
                m_received.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
                m_stop.request_stop();
            }
        }
    });
}

StopSignals::~StopSignals() {
    release();
}

void StopSignals::release() {
    if (!m_held) {
        return;
    }
    m_held = false;
    if (m_watch.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd.get(), &one, sizeof one);
        m_watch.join();
    }
    m_signalFd.reset();
    m_wakeFd.reset();
    // One still pending ends the process as the mask comes off.
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    if (const int signal = m_received.load()) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        // Blocked by whoever started us: the command must not go on all the same.
        std::_Exit(128 + signal);
    }
}

}  // namespace telvix::app
