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
inline constexpr std::chrono::milliseconds kFramePeriod{33};

// One frame's step of a displayed value toward its target.
double ease(double current, double target);
// Where easing from current toward target comes to rest in floating point: it may stop a few
// units in the last place short of the target.
double restingPoint(double current, double target);

// A displayed value, its target and where it comes to rest if the target stays.
struct EasedValue {
    double value = 0;
    double target = 0;
    double settlesAt = 0;
};

// Frames until changed(value) first holds for the value on its way to rest; 0 when it never
// does before rest. What a frame shows is a monotone function of the value, so a view asks this
// to sleep through the frames that would change none of its pixels or digits.
template <typename Changed>
int framesUntil(const EasedValue& eased, Changed changed) {
    double value = eased.value;
    for (int frame = 1; value != eased.settlesAt && frame < 2000; ++frame) {
        value = ease(value, eased.target);
        if (changed(value)) {
            return frame;
        }
    }
    return 0;
}

// What one tab draws of the telemetry: sets its bars and labels from the eased values and
// redraws its graphs when their history changed. Returns in how many frames what it shows
// changes next toward the same targets (0: not before a new sample). Called by the refresh
// loop, on the GUI thread, only while its page is visible.
using FrameView = std::function<int(const TelemetryFrame& telemetry)>;

// The refresh loop. Its frames fall on a 33 ms rhythm on the GUI thread; each copies the
// telemetry, eases the displayed values by the frames since the last one and hands the copy to
// the views of the visible pages. It runs only the frames in which something on screen
// changes: it sleeps until the first frame a view asks for, wakes at once for a new sample or
// a page coming into view, and stops when the window is hidden, minimised or shows no view's
// page. A frame after skipped ones eases through them toward the samples they would have
// seen, so what shows is what a loop that ran every frame would show.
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
    // A new sample in the telemetry: drawn at once, or by the next frame while the loop runs
    // frame after frame, so that it adds no paint of its own between two frames. GUI thread.
    void takeSample();
    // Whether a frame is due.
    bool running() const { return m_timer.isActive(); }
    // The frame of now: eases by the frames since the last one (none within the same frame).
    void frame();
    // Tests only: the clock that counts skipped frames. The rhythm starts afresh at the next
    // frame, since a time point of the old clock means nothing on the new one.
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
    std::optional<Clock::time_point> m_lastTick;  // the rhythm's frame the values stand at
    TelemetryFrame m_frame;  // kept across frames so that a frame reuses its storage
    std::deque<Eased> m_eased;
    std::vector<View> m_views;
    bool m_watchingWindowHandle = false;
};

}  // namespace telvix::ui
