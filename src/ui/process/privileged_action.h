#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "process/process.h"
#include "process/process_signal.h"

namespace telvix::ui {

// What is asked of another user's process, or of one's own beyond an ordinary user's rights:
// a signal, or else a nice value.
struct PrivilegedRequest {
    process::ProcessKey key;
    std::optional<process::Signal> signal;
    int nice = 0;

    friend bool operator==(const PrivilegedRequest&, const PrivilegedRequest&) = default;
};

struct PrivilegedResult {
    enum class Outcome { Done, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    std::string message;  // one line, when it failed
};

// Carries a request out as root; blocks until the user has answered the authentication and
// the helper has done it, or stop is requested.
using PrivilegedRunner =
    std::function<PrivilegedResult(std::stop_token stop, const PrivilegedRequest& request)>;

// Through pkexec and the installed helper, which ask the desktop's polkit agent.
PrivilegedRunner helperRunner();

// Runs one privileged request at a time on a thread of its own and hands the result to the
// GUI thread. Destroying it stops a request that waits for an answer. GUI thread only.
class PrivilegedAction final : public QObject {
    Q_OBJECT

public:
    explicit PrivilegedAction(PrivilegedRunner runner, QObject* parent = nullptr);
    ~PrivilegedAction() override;
    Q_DISABLE_COPY_MOVE(PrivilegedAction)

    void setRunner(PrivilegedRunner runner) { m_runner = std::move(runner); }
    bool busy() const { return m_busy; }
    // done runs on the GUI thread with the result, unless this object has gone by then.
    void start(const PrivilegedRequest& request, std::function<void(const PrivilegedResult&)> done);

Q_SIGNALS:
    // From the request's thread; connected once, queued, on the GUI thread.
    void finished();

private:
    void takeResult();

    PrivilegedRunner m_runner;
    bool m_busy = false;
    std::function<void(const PrivilegedResult&)> m_done;
    // Handed over under the lock rather than inside a Qt event, where the thread sanitizer
    // could not see the hand-over.
    std::mutex m_resultMutex;
    std::optional<PrivilegedResult> m_result;
    std::jthread m_thread;  // last: joined before the rest goes
};

}  // namespace telvix::ui
