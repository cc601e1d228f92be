#pragma once

#include <signal.h>

#include <QSocketNotifier>
#include <array>
#include <functional>
#include <memory>

namespace telvix::app {

// SIGTERM, SIGINT and SIGHUP as calls on the GUI thread. The handler only writes the signal's
// number into a pipe whose reading end the event loop watches, so whatever stopping takes runs
// as any other event does. Signal masks are left as they are, so the children the program
// starts take these signals as usual. One at a time in a process; made and destroyed on the
// GUI thread, after the application object.
class WindowSignals {
public:
    // onSignal runs on the GUI thread, once for every signal taken.
    explicit WindowSignals(std::function<void(int signal)> onSignal);
    // Puts back the handlers there were before.
    ~WindowSignals();
    WindowSignals(const WindowSignals&) = delete;
    WindowSignals& operator=(const WindowSignals&) = delete;

private:
    void takeWaiting();

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    std::function<void(int)> m_onSignal;
    int m_read = -1;
    int m_write = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<struct sigaction, kSignals.size()> m_previous{};
};

}  // namespace telvix::app
