#include "app/window_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace telvix::app {
namespace {

// The pipe's writing end for the handler, which may run on any thread.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onStopSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to take, which is enough.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(), &number, 1);
    errno = saved;
}

}  // namespace

WindowSignals::WindowSignals(std::function<void(int signal)> onSignal)
    : m_onSignal(std::move(onSignal)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("telvix: the stop signals' pipe");
        return;
    }
    m_read = ends[0];
    m_write = ends[1];
    writeEnd = m_write;
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { takeWaiting(); });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Other threads' system calls carry on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &m_previous[i]);
    }
}

WindowSignals::~WindowSignals() {
    if (m_write < 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    m_notifier.reset();
    writeEnd = -1;
    ::close(m_write);
    ::close(m_read);
}

void WindowSignals::takeWaiting() {
    unsigned char number = 0;
    while (::read(m_read, &number, 1) == 1) {
        m_onSignal(number);
    }
}

}  // namespace telvix::app
