#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace telvix::ui {

// The per-minute rows the History tab draws change once a minute, when the writer has stored
// the minute just ended: a sample of the next minute closes it, and the writer's batch (5 s in
// telvix serve) stores it.
inline constexpr std::chrono::seconds kMinuteStoredAfter{7};

using WallClock = std::chrono::system_clock;

// The start of the last minute surely stored at now.
WallClock::time_point lastStoredMinute(WallClock::time_point now);
// When the next minute is surely stored, after now.
WallClock::time_point nextMinuteStored(WallClock::time_point now);

// Calls refresh while page is in view (its window's page in front, the window not minimised),
// each time another minute is surely stored, and at once when page comes into view with a
// minute it has not shown yet. Its timer rests while page is out of view. GUI thread.
class MinuteRefresh final : public QObject {
    Q_OBJECT
public:
    MinuteRefresh(QWidget* page, std::function<void()> refresh,
                  std::function<WallClock::time_point()> now = &WallClock::now);

    // What the timer does when it fires, and what to call when page may have come into view:
    // refresh if a minute was stored since the last one, then wait for the next.
    void check();
    bool waiting() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inView() const;

    QWidget* m_page;
    QWidget* m_watchedWindow = nullptr;  // for its minimising
    std::function<void()> m_refresh;
    std::function<WallClock::time_point()> m_now;
    std::optional<WallClock::time_point> m_shown;  // the last stored minute refreshed for
    QTimer m_timer;
};

}  // namespace telvix::ui
