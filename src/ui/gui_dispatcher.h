#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

namespace telvix::ui {

// Carries widget updates from background tasks to the GUI thread. post() never waits for the
// GUI thread, so a task may post while the GUI thread waits for that task. The updates travel
// through our own locked queue rather than inside Qt's events, so the hand-over is visible to
// the thread sanitizer; Qt only carries the wake-up, a queued signal whose connection to drain
// is made once on the GUI thread (a per-call slot object would be made on the posting thread
// and read on the GUI thread behind Qt's back).
class GuiDispatcher final : public QObject {
    Q_OBJECT

public:
    explicit GuiDispatcher(QObject* parent);

    // Any thread. Updates run on the GUI thread in the order they were posted.
    void post(std::function<void()> update);

Q_SIGNALS:
    void wakeUp();  // emitted by post only

private:
    void drain();

    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
    bool m_wakeQueued = false;
};

}  // namespace telvix::ui
