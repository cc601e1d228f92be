#pragma once

#include <QStyledItemDelegate>

namespace telvix::ui {

// Draws a cell of the fleet's table as its text with the column's last hour as a line beside
// it; a gap in the hour is a gap in the line. For the columns after Host. GUI thread.
class SparklineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kLineWidth = 72;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace telvix::ui
