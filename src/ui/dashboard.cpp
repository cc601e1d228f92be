#include "ui/dashboard.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// 0.82 to the 400th is below 1e-34: frames further back change no value.
constexpr int kMaxCatchUp = 400;

}  // namespace

double ease(double current, double target) {
    return current + (target - current) * kEasing;
}

double restingPoint(double current, double target) {
    // Each step closes 18 % of the gap, so a few hundred reach the last place from any start.
    for (int step = 0; step < 4 * kMaxCatchUp; ++step) {
        const double next = ease(current, target);
        if (next == current) {
            break;
        }
        current = next;
    }
    return current;
}

Dashboard::Dashboard(WindowContext& ctx, QWidget* window)
    : QObject(window), m_ctx(ctx), m_window(window), m_now([] { return Clock::now(); }) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Dashboard::frame);
    window->installEventFilter(this);
}

const EasedValue* Dashboard::eased(double monitor::Stats::*target) {
    return &m_eased.emplace_back(Eased{{}, target}).shown;
}

void Dashboard::addView(QWidget* page, std::initializer_list<monitor::Series> series,
                        FrameView view) {
    SeriesSet drawn{};
    for (const monitor::Series s : series) {
        drawn[static_cast<std::size_t>(s)] = true;
    }
    m_views.push_back({page, drawn, std::move(view)});
    page->installEventFilter(this);
}

void Dashboard::setClock(std::function<Clock::time_point()> now) {
    m_now = std::move(now);
    m_lastTick.reset();
}

bool Dashboard::onScreen() const {
    if (!m_window->isVisible() || m_window->isMinimized()) {
        return false;
    }
    if (const QWindow* handle = m_window->windowHandle(); handle && !handle->isExposed()) {
        return false;
    }
    return std::any_of(m_views.begin(), m_views.end(),
                       [](const View& view) { return view.page->isVisible(); });
}

void Dashboard::wake() {
    if (onScreen()) {
        frame();
    }
}

void Dashboard::takeSample() {
    if (!m_timer.isActive() || m_timer.isSingleShot()) {
        wake();
    }
}

bool Dashboard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (watched == m_window && !m_watchingWindowHandle && m_window->windowHandle()) {
                // Minimising and covering show as a loss of exposure on the window system's side.
                m_window->windowHandle()->installEventFilter(this);
                m_watchingWindowHandle = true;
            }
            wake();
            break;
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            wake();
            break;
        case QEvent::Resize:
            // A page's layout places its graphs after this event; they are drawn at their new
            // size once it has.
            if (watched != m_window) {
                QMetaObject::invokeMethod(this, &Dashboard::wake, Qt::QueuedConnection);
            }
            break;
        case QEvent::Hide:
            // The frame after the page or window went away stops the loop.
            break;
        default:
            break;
    }
    return false;
}

void Dashboard::easeThroughSkippedFrames(int frames, Clock::time_point since) {
    const auto& recent = m_frame.recent;
    // Before the first kept record: nothing when every record there has been is kept, else the
    // oldest kept one stands in for those that were dropped.
    static const monitor::Stats kNone;
    const monitor::Stats& before =
        recent.empty() ? m_frame.targets
                       : (m_frame.generation == recent.size() ? kNone : recent.front().sample);
    for (int k = std::max(1, frames - kMaxCatchUp + 1); k <= frames; ++k) {
        const auto tick = since + k * std::chrono::duration_cast<Clock::duration>(kFramePeriod);
        // The latest sample recorded by this tick.
        auto record = std::find_if(recent.rbegin(), recent.rend(),
                                   [&](const Record& r) { return r.at <= tick; });
        const monitor::Stats& target = record != recent.rend() ? record->sample : before;
        for (Eased& e : m_eased) {
            e.shown.value = ease(e.shown.value, target.*e.target);
        }
    }
}

void Dashboard::frame() {
    const auto period = std::chrono::duration_cast<Clock::duration>(kFramePeriod);
    const Clock::time_point now = m_now();
    int frames = 1;
    std::optional<Clock::time_point> since;
    if (m_lastTick) {
        const double elapsed = std::chrono::duration<double>(now - *m_lastTick) /
                               std::chrono::duration<double>(period);
        frames = static_cast<int>(std::clamp(std::lround(elapsed), 0L, 1000000L));
        if (frames > 1) {
            since = *m_lastTick;
        }
        *m_lastTick += frames * period;
    } else {
        m_lastTick = now;
    }

    SeriesSet wanted{};
    for (const View& view : m_views) {
        if (view.page->isVisible()) {
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                wanted[i] = wanted[i] || view.series[i];
            }
        }
    }
    m_ctx.telemetry.copyInto(m_frame, wanted, since);
    if (since) {
        easeThroughSkippedFrames(frames, *since);
    } else if (frames == 1) {
        for (Eased& e : m_eased) {
            e.shown.value = ease(e.shown.value, m_frame.targets.*e.target);
        }
    }
    for (Eased& e : m_eased) {
        // Steps toward an unchanged target stay on the way to the same resting point.
        const double target = m_frame.targets.*e.target;
        if (since || target != e.shown.target) {
            e.shown.target = target;
            e.shown.settlesAt = restingPoint(e.shown.value, target);
        }
    }

    int next = 0;
    for (const View& view : m_views) {
        if (view.page->isVisible()) {
            const int due = view.draw(m_frame);
            next = due > 0 && (next == 0 || due < next) ? due : next;
        }
    }
    if (next == 0 || !onScreen()) {
        m_timer.stop();
    } else if (next == 1) {
        // Frame after frame, one repeating timer beats cheaper than one set up for each.
        if (!m_timer.isActive() || m_timer.isSingleShot()) {
            m_timer.setSingleShot(false);
            m_timer.start(kFramePeriod);
        }
    } else {
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(*m_lastTick + next * period - m_now());
        m_timer.setSingleShot(true);
        m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }
}

}  // namespace telvix::ui
