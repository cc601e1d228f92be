/*
 * Runs a privileged request on a worker thread and brings its result back to the object's own
 * thread. The worker stores the result under the mutex and emits finished(), whose queued
 * connection makes takeResult() run from the event loop, where the callback is called.
 */
#include "ui/process/privileged_action.h"

#include <utility>

#include "privileged/client.h"

namespace telvix::ui {

// A request with a signal sends only the signal; its nice value is then ignored.
PrivilegedRunner helperRunner() {
    return [](std::stop_token stop, const PrivilegedRequest& request) {
        privileged::Helper helper;
        helper.stop = std::move(stop);
        const auto done = request.signal
                              ? privileged::signalProcess(helper, request.key, *request.signal)
                              : privileged::setNice(helper, request.key, request.nice);
        if (done) {
            return PrivilegedResult{PrivilegedResult::Outcome::Done, {}};
        }
        if (done.error().kind == privileged::ActionError::Kind::Cancelled) {
            return PrivilegedResult{PrivilegedResult::Outcome::Cancelled, {}};
        }
        return PrivilegedResult{PrivilegedResult::Outcome::Failed, done.error().message};
    };
}

PrivilegedAction::PrivilegedAction(PrivilegedRunner runner, QObject* parent)
    : QObject(parent), m_runner(std::move(runner)) {
    // Queued, because finished() is emitted on the worker while m_busy and m_done belong to the
    // GUI thread.
    connect(this, &PrivilegedAction::finished, this, &PrivilegedAction::takeResult,
            Qt::QueuedConnection);
}

// The thread's stop reaches the helper call, which then returns at once; joined here.
PrivilegedAction::~PrivilegedAction() = default;

void PrivilegedAction::start(const PrivilegedRequest& request,
                             std::function<void(const PrivilegedResult&)> done) {
    m_busy = true;
    m_done = std::move(done);
    // The previous request's thread has ended by now.
    m_thread = std::jthread([this, runner = m_runner, request](std::stop_token stop) {
        // Uses its own copy of the runner, so setRunner() affects only later requests.
        auto result = runner(stop, request);
        {
            const std::lock_guard lock(m_resultMutex);
            m_result = std::move(result);
        }
        Q_EMIT finished();
    });
}

void PrivilegedAction::takeResult() {
    std::optional<PrivilegedResult> result;
    {
        const std::lock_guard lock(m_resultMutex);
        result = std::exchange(m_result, std::nullopt);
    }
    if (result) {
        m_busy = false;
        // The busy flag and the stored callback are cleared before the call, so done may itself
        // start the next request.
        const auto done = std::exchange(m_done, nullptr);
        done(*result);
    }
}

}  // namespace telvix::ui
