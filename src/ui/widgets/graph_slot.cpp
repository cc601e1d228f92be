#include "ui/widgets/graph_slot.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <utility>

namespace telvix::ui {

namespace {

QPen penFor(const graph::Segment& segment) {
    QPen pen(QColor(segment.color.r, segment.color.g, segment.color.b, segment.color.a));
    pen.setWidthF(segment.strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

bool samePen(const graph::Segment& a, const graph::Segment& b) {
    return a.color == b.color && a.strokeWidth == b.strokeWidth;
}

// From the drawing's extent to the slot's, less an inset on both sides.
float scaleInside(float drawn, int shown, float inset) {
    return drawn > 0 && shown > 2 * inset ? (static_cast<float>(shown) - 2 * inset) / drawn : 1;
}

}  // namespace

GraphSlot::GraphSlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kMinimumWidth, kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Painting its own background spares the ancestors' repaint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize GraphSlot::sizeHint() const {
    return {620, kHeight};
}

void GraphSlot::setDrawing(graph::Drawing& drawing) {
    const bool changed = drawing.width != m_drawing.width || drawing.height != m_drawing.height ||
                         drawing.segments != m_drawing.segments;
    std::swap(m_drawing, drawing);
    if (changed) {
        update();
    }
}

void GraphSlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const auto& segments = m_drawing.segments;
    if (segments.empty()) {
        return;
    }
    // Lines at the top and bottom edges would lose half their stroke: draw the area a pixel
    // inside on every side.
    constexpr float kInset = 1;
    const auto place =
        [sx = scaleInside(m_drawing.width, width(), kInset),
         sy = scaleInside(m_drawing.height, height(), kInset)](const graph::Point& p) {
            return QPointF(kInset + p.x * sx, kInset + p.y * sy);
        };
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs of one pen go out in one call; flat caps keep joints of the translucent series from
    // being painted twice. An antialiased polyline would join better but costs ten times more.
    std::size_t begin = 0;
    while (begin < segments.size()) {
        m_lines.clear();
        std::size_t end = begin;
        while (end < segments.size() && samePen(segments[end], segments[begin])) {
            m_lines.emplace_back(place(segments[end].from), place(segments[end].to));
            ++end;
        }
        painter.setPen(penFor(segments[begin]));
        painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
        begin = end;
    }
}

}  // namespace telvix::ui
