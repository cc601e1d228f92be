/*
 * Collects callbacks under a mutex and runs them in batches on this object's thread, with one
 * queued signal standing for however many posts came before it is handled.
 */
#include "ui/gui_dispatcher.h"

#include <utility>

namespace telvix::ui {

GuiDispatcher::GuiDispatcher(QObject* parent) : QObject(parent) {
    connect(this, &GuiDispatcher::wakeUp, this, &GuiDispatcher::drain, Qt::QueuedConnection);
}

void GuiDispatcher::post(std::function<void()> update) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(update));
        if (m_wakeQueued) {
            return;
        }
        m_wakeQueued = true;
    }
    Q_EMIT wakeUp();
}

void GuiDispatcher::drain() {
    std::vector<std::function<void()>> updates;
    {
        std::lock_guard lock(m_mutex);
        updates.swap(m_pending);
        // Cleared under the same lock as the swap, so an update posted from here on queues a
        // wake-up of its own.
        m_wakeQueued = false;
    }
    for (auto& update : updates) {
        update();
    }
}

}  // namespace telvix::ui
