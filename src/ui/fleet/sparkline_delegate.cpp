/*
 * Paints a small line graph into table cells, to the left of text the base delegate has already
 * drawn. paint() takes the row's last hour straight from HostTableModel, topOf() picks the
 * vertical scale and drawLine() turns the values into a path. sizeHint() asks for the extra room
 * that paint() then uses, so the margins in the two belong together.
 */
#include "ui/fleet/sparkline_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <span>

#include "graph/sparkline.h"
#include "ui/fleet/host_table_model.h"

namespace telvix::ui {
namespace {

// The top of a column's scale: percentages and up/down are fixed, the rest fit the hour.
double topOf(fleet::Column column, std::span<const double> values) {
    // Fixed tops make rows comparable: 50 in Cpu is half height for every host. Elsewhere the
    // largest finite value goes to OwnScale, so equal heights in two rows can mean different
    // readings.
    switch (column) {
        case fleet::Column::State:
            return 1;
        case fleet::Column::Cpu:
        case fleet::Column::Memory:
            return 100;
        default:
            break;
    }
    double top = 0;
    for (const double v : values) {
        if (std::isfinite(v)) {
            top = std::max(top, v);
        }
    }
    return graph::OwnScale(std::span<const double>(&top, 1));
}

void drawLine(QPainter& painter, const QRectF& area, std::span<const double> values, double top,
              const QColor& color) {
    if (values.size() < 2 || area.width() < 4) {
        return;
    }
    // The values span the full width: 61 of them over 120 pixels lie 2 pixels apart. At least two
    // are needed, or this would divide by zero.
    const double dx = area.width() / static_cast<double>(values.size() - 1);
    const auto yOf = [&](double v) {
        // Screen y grows downwards, hence the subtraction from the bottom. With top 100 and a
        // height of 20, a value of 25 lies 5 pixels up; values beyond the scale stick to its edge.
        return area.bottom() - std::clamp(v / top, 0.0, 1.0) * area.height();
    };
    QPainterPath path;
    bool drawing = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            // The next finite value then starts a new piece instead of bridging the gap.
            drawing = false;
            continue;
        }
        const QPointF at(area.left() + dx * static_cast<double>(i), yOf(values[i]));
        if (drawing) {
            path.lineTo(at);
        } else {
            path.moveTo(at);
            // A lone value shows as a short tick rather than not at all.
            path.lineTo(at + QPointF(1, 0));
            drawing = true;
        }
    }
    painter.setPen(QPen(color, 1.5));
    // With a brush set, drawPath would also fill the shape under the line.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

void SparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Any other model, a proxy included, fails the cast and the cell keeps just its text.
    const auto* model = qobject_cast<const HostTableModel*>(index.model());
    if (!model || index.column() < 1 ||
        index.row() >= static_cast<int>(model->table().rows().size())) {
        return;
    }
    const auto& row = model->table().rows()[static_cast<std::size_t>(index.row())];
    // The last hour includes State, unlike the current readings, so the offset is 1 here: column 1
    // reads lastHour[0].
    const auto& line = row.lastHour[static_cast<std::size_t>(index.column()) - 1];
    const auto column = static_cast<fleet::Column>(index.column());
    // Left of the text, which the base class puts at the right edge.
    const int textWidth = option.fontMetrics.horizontalAdvance(index.data().toString());
    // In a cell 150 pixels wide with 30 of text, the line gets 150 - 6 - 30 - 14 = 100 pixels.
    const QRectF lineArea = QRectF(option.rect).adjusted(6, 5, -textWidth - 14, -5);
    QColor color = option.palette.color(QPalette::Highlight).lighter(130);
    // The usual colour derives from the highlight, which is also the background of a selected
    // cell.
    if (option.state & QStyle::State_Selected) {
        color = option.palette.color(QPalette::HighlightedText);
    }
    // The view uses this painter for other cells too, so pen, brush and antialiasing must not leak
    // out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawLine(*painter, lineArea, line, topOf(column, line), color);
    painter->restore();
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() >= 1) {
        size.rwidth() += kLineWidth + 12;
    }
    // paint() trims 5 pixels above and below, so these 10 leave the line at least one text height.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 10));
    return size;
}

}  // namespace telvix::ui
