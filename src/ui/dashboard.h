#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "ui/telemetry.h"

class QWidget;

namespace telvix::ui {

struct WindowContext;

inline constexpr double kEasing = 0.18;
inline constexpr float kGraphWidth = 620;
inline constexpr float kGraphHeight = 120;
inline constexpr std::chrono::milliseconds kFramePeriod{33};

// One frame's step of a displayed value toward its target.
double ease(double current, double target);
// Where easing from current toward target comes to rest in floating point: it may stop a few
// units in the last place short of the target.
double restingPoint(double current, double target);

// A displayed value and where it comes to rest if the target stays.
struct EasedValue {
    double value = 0;
    double settlesAt = 0;
};

// What one tab draws of the telemetry: sets its bars and labels from the eased values and
// redraws its graphs when their history changed. Returns whether what it shows would still
// change in later frames toward the same targets. Called by the refresh loop, on the GUI
// thread, only while its page is visible.
using FrameView = std::function<bool(const TelemetryFrame& telemetry)>;

// The refresh loop: while something it draws can change on screen it runs every 33 ms on the
// GUI thread, copies the telemetry once a frame, eases the displayed values and hands the copy
// to the views of the visible pages. It stops when the window is hidden, minimised or shows no
// view's page, or when no view moves any more; a new sample or a page coming into view wakes
// it. A frame after a pause first eases through the frames it skipped, toward the samples
// those frames would have seen, so that it shows what an uninterrupted loop would show.
class Dashboard final : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    Dashboard(WindowContext& ctx, QWidget* window);

    // A displayed value that eases toward the given field of the latest sample. The address
    // stays valid as long as the dashboard. GUI thread, before the window shows.
    const EasedValue* eased(double monitor::Stats::*target);
    // A view of page that draws the given series. GUI thread, before the window shows.
    void addView(QWidget* page, std::initializer_list<monitor::Series> series, FrameView view);

    // Runs the loop if something it draws can change on screen. GUI thread.
    void wake();
    // Whether the loop's timer runs.
    bool running() const { return m_timer.isActive(); }
    // One frame now.
    void frame();
    // Tests only: the clock that counts skipped frames.
    void setClock(std::function<Clock::time_point()> now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Eased {
        EasedValue shown;
        double monitor::Stats::*target;
    };
    struct View {
        QWidget* page;
        SeriesSet series;
        FrameView draw;
    };

    bool onScreen() const;
    void easeThroughSkippedFrames(int frames, Clock::time_point since);

    WindowContext& m_ctx;
    QWidget* m_window;
    QTimer m_timer;
    std::function<Clock::time_point()> m_now;
    std::optional<Clock::time_point> m_lastFrameAt;
    TelemetryFrame m_frame;  // kept across frames so that a frame reuses its storage
    std::deque<Eased> m_eased;
    std::vector<View> m_views;
    bool m_watchingWindowHandle = false;
};

}  // namespace telvix::ui
