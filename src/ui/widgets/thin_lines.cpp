/*
 * Draws one-pixel lines as rectangle fills, taking the two ends in either order.
 */
#include "ui/widgets/thin_lines.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace telvix::ui {

void drawRow(QPainter& painter, int left, int right, int y, const QColor& color) {
    painter.fillRect(QRect(QPoint(std::min(left, right), y), QPoint(std::max(left, right), y)),
                     color);
}

void drawColumn(QPainter& painter, int x, int top, int bottom, const QColor& color) {
    const int last = std::max(top, bottom);
    // The pieces must not overlap, or a translucent colour would blend twice: rows 0 to 99 become
    // 0 to 63 and 64 to 99.
    for (int from = std::min(top, bottom); from <= last; from += kRowsPerFill) {
        painter.fillRect(QRect(QPoint(x, from), QPoint(x, std::min(last, from + kRowsPerFill - 1))),
                         color);
    }
}

}  // namespace telvix::ui
