#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/telemetry.h"

namespace telvix::ui {

struct WindowContext;

inline constexpr double kEasing = 0.18;

// One frame's step of a displayed value toward its target.
double ease(double current, double target);

// What one tab draws of the telemetry: eases its values, sets its bars and labels and swaps
// its drawings. Called by the refresh loop, on the GUI thread.
using FrameView = std::function<void(const TelemetryFrame& telemetry)>;

// The refresh loop: every 33 ms on the GUI thread it copies the telemetry once and hands the
// copy to every view. Runs from construction for as long as it exists.
class Dashboard final : public QObject {
    Q_OBJECT
public:
    Dashboard(WindowContext& ctx, QObject* parent);

    // Views run in the order they were added. GUI thread, before the window shows.
    void addView(FrameView view);
    void frame();

private:
    WindowContext& m_ctx;
    QTimer m_timer;
    TelemetryFrame m_frame;  // kept across frames so that a frame reuses its storage
    std::vector<FrameView> m_views;
};

}  // namespace telvix::ui
