/*
 * Paints a filled circle in the stored colour; setColor queues a repaint only when the new colour
 * differs, so setting the same one again costs nothing.
 */
#include "ui/widgets/lamp.h"

#include <QPainter>

namespace telvix::ui {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(12, 12);
}

void Lamp::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
}

}  // namespace telvix::ui
