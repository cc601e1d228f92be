#include "ui/widgets/fraction_bar.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "theme/variant.h"
#include "ui/widgets/percent_labels.h"

namespace telvix::ui {

FractionBar::FractionBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setAttribute(Qt::WA_OpaquePaintEvent);
    takeLabels();
}

void FractionBar::takeLabels() {
    m_labels = PercentLabels::inFont(font());
    m_labelSize = label().size();
}

const QStaticText& FractionBar::label() const {
    return m_labels->label(m_percent);
}

QString FractionBar::text() const {
    return label().text();
}

void FractionBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        takeLabels();
    }
    QProgressBar::changeEvent(event);
}

void FractionBar::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    // A resized bar is repainted whole, so its edge stands where the present width puts it;
    // the next change repaints from there, not from where the old width had it.
    m_filled = filledWidth(m_fraction);
}

double FractionBar::held(double fraction) {
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

int FractionBar::filledWidth(double fraction) const {
    return static_cast<int>(std::lround(fraction * std::max(0, width() - 2)));
}

bool FractionBar::shows(double fraction) const {
    const double value = held(fraction);
    return static_cast<int>(value * 100) == m_percent && filledWidth(value) == m_filled;
}

QRect FractionBar::labelRect() const {
    // A pixel more on every side for the antialiased edges of the glyphs.
    return QRectF((width() - m_labelSize.width()) / 2 - 1,
                  (height() - m_labelSize.height()) / 2 - 1, m_labelSize.width() + 2,
                  m_labelSize.height() + 2)
        .toAlignedRect();
}

void FractionBar::setFraction(double fraction) {
    m_fraction = held(fraction);
    const int percent = static_cast<int>(m_fraction * 100);
    const int filled = filledWidth(m_fraction);
    if (percent == m_percent && filled == m_filled) {
        return;
    }
    // Only the columns between the old and the new edge change, and the label when its text
    // does; the rest of the bar is painted as it stands.
    QRegion changed(QRect(1 + std::min(filled, m_filled), 1, std::abs(filled - m_filled),
                          std::max(0, height() - 2)));
    if (percent != m_percent) {
        changed += labelRect();
        m_percent = percent;
        m_labelSize = label().size();
        changed += labelRect();
        // QProgressBar would repaint at once in its own look; the value only keeps
        // accessibility in step.
        setAttribute(Qt::WA_UpdatesDisabled, true);
        setValue(percent);
        setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    m_filled = filled;
    if (m_paintedAtOnce) {
        repaint(changed);
    } else {
        update(changed);
    }
}

void FractionBar::paintEvent(QPaintEvent*) {
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette& colors = palette();
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const int filled = std::min(filledWidth(m_fraction), inner.width());

    // Every pixel is filled once: the frame, the done part and the rest.
    QPainter painter(this);
    const QColor frame = theme::themeColor("inputBorder", theme::variantOf(colors));
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), 1), frame);
    painter.fillRect(QRect(outer.left(), outer.bottom(), outer.width(), 1), frame);
    painter.fillRect(QRect(outer.left(), inner.top(), 1, inner.height()), frame);
    painter.fillRect(QRect(outer.right(), inner.top(), 1, inner.height()), frame);
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()),
                     colors.color(group, QPalette::Highlight));
    painter.fillRect(
        QRect(inner.left() + filled, inner.top(), inner.width() - filled, inner.height()),
        colors.color(group, QPalette::Base));

    // The label takes the selected text's colour where it lies over the done part, which in
    // the light theme is too dark a red for the ordinary text.
    const QPointF labelAt((outer.width() - m_labelSize.width()) / 2,
                          (outer.height() - m_labelSize.height()) / 2);
    const QRect done(outer.left(), outer.top(), inner.left() + filled, outer.height());
    painter.setClipRect(done);
    painter.setPen(colors.color(group, QPalette::HighlightedText));
    painter.drawStaticText(labelAt, label());
    painter.setClipRect(outer.adjusted(done.width(), 0, 0, 0));
    painter.setPen(colors.color(group, QPalette::Text));
    painter.drawStaticText(labelAt, label());
}

}  // namespace telvix::ui
