#include "ui/dashboard.h"

#include <utility>

#include "ui/window_context.h"

namespace telvix::ui {
namespace {

constexpr int kFrameMs = 33;

}  // namespace

double ease(double current, double target) {
    return current + (target - current) * kEasing;
}

Dashboard::Dashboard(WindowContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &Dashboard::frame);
    m_timer.start();
}

void Dashboard::addView(FrameView view) {
    m_views.push_back(std::move(view));
}

void Dashboard::frame() {
    m_ctx.telemetry.copyInto(m_frame);
    for (const FrameView& view : m_views) {
        view(m_frame);
    }
}

}  // namespace telvix::ui
