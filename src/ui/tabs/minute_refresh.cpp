/*
 * Runs a refresh callback once for each minute known to be stored, and only while a page is in
 * view. Show, hide and window-state events reach eventFilter, which calls check or stops the
 * single-shot timer; check refreshes if needed and sets the timer again, so the chain lasts until
 * the page goes out of view.
 */
#include "ui/tabs/minute_refresh.h"

#include <QEvent>
#include <QWidget>

namespace telvix::ui {

using namespace std::chrono;

// At 12:05:06, less 7 s is 12:04:59, which gives 12:03; one second later the result is 12:04.
WallClock::time_point lastStoredMinute(WallClock::time_point now) {
    return floor<minutes>(now - kMinuteStoredAfter) - minutes(1);
}

WallClock::time_point nextMinuteStored(WallClock::time_point now) {
    return lastStoredMinute(now) + minutes(2) + kMinuteStoredAfter;
}

MinuteRefresh::MinuteRefresh(QWidget* page, std::function<void()> refresh,
                             std::function<WallClock::time_point()> now)
    : QObject(page), m_page(page), m_refresh(std::move(refresh)), m_now(std::move(now)) {
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early, before the minute is stored: one wake-up lost.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MinuteRefresh::check);
    page->installEventFilter(this);
}

bool MinuteRefresh::inView() const {
    return m_page->isVisibleTo(m_page->window()) && !m_page->window()->isMinimized();
}

void MinuteRefresh::check() {
    // The page joins its window after this was made.
    if (QWidget* window = m_page->window(); window != m_watchedWindow) {
        window->installEventFilter(this);
        m_watchedWindow = window;
    }
    if (!inView()) {
        m_timer.stop();
        return;
    }
    const auto now = m_now();
    const auto stored = lastStoredMinute(now);
    if (stored != m_shown) {
        // Set before the call, so a check made from within the refresh does not refresh again.
        m_shown = stored;
        m_refresh();
    }
    // Rounded up, as waking a fraction of a millisecond early would find no new minute.
    m_timer.start(ceil<milliseconds>(nextMinuteStored(now) - now));
}

bool MinuteRefresh::eventFilter(QObject* watched, QEvent* event) {
    const bool page = watched == m_page;
    if ((page && event->type() == QEvent::Show) || event->type() == QEvent::WindowStateChange) {
        check();
    } else if (page && event->type() == QEvent::Hide) {
        m_timer.stop();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace telvix::ui
