#include "ui/fraction_bar.h"

#include <algorithm>
#include <cmath>

namespace telvix::ui {

namespace {

// About a pixel of a wide bar: finer steps would only repaint what looks the same.
constexpr int kSteps = 1000;

}  // namespace

FractionBar::FractionBar(QWidget* parent) : QProgressBar(parent), m_text(QStringLiteral("0%")) {
    setRange(0, kSteps);
    setValue(0);
}

void FractionBar::setFraction(double fraction) {
    m_fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const int steps = static_cast<int>(std::lround(m_fraction * kSteps));
    const int percent = static_cast<int>(m_fraction * 100);
    if (steps == value() && percent == m_percent) {
        return;
    }
    if (percent != m_percent) {
        m_percent = percent;
        m_text = QString::number(percent) + u'%';
    }
    // QProgressBar paints at once on every visible change; queue one paint instead, so that
    // bars changing together share it.
    setUpdatesEnabled(false);
    setValue(steps);
    setUpdatesEnabled(true);
}

}  // namespace telvix::ui
