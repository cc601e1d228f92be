#include "ui/process/privileged_action.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

#include "privileged/client.h"

namespace telvix::ui {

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
    : QObject(parent), m_runner(std::move(runner)) {}

// The thread's stop reaches the helper call, which then returns at once; joined here.
PrivilegedAction::~PrivilegedAction() = default;

void PrivilegedAction::start(const PrivilegedRequest& request,
                             std::function<void(const PrivilegedResult&)> done) {
    m_busy = true;
    m_thread = std::jthread([runner = m_runner, request, done = std::move(done),
                             self = QPointer<PrivilegedAction>(this)](std::stop_token stop) {
        auto result = runner(stop, request);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, result = std::move(result)] {
                if (self) {
                    self->m_busy = false;
                    done(result);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace telvix::ui
