/*
 * Fills a fixed set of columns with rows of text and reports a height that fits the header and all
 * rows. setRows adapts the row count, reuses the cells already there and, when the count changed,
 * calls updateGeometry so that the surrounding layout asks for sizeHint again.
 */
#include "ui/widgets/reading_table.h"

#include <QHeaderView>
#include <QScrollBar>

namespace telvix::ui {

ReadingTable::ReadingTable(const QStringList& headings, int firstNumericColumn, QWidget* parent)
    : QTableWidget(0, static_cast<int>(headings.size()), parent),
      m_firstNumericColumn(firstNumericColumn) {
    setHorizontalHeaderLabels(headings);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a Fixed vertical policy a layout takes sizeHint's height as it is.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int column = m_firstNumericColumn; column < columnCount(); ++column) {
        horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ReadingTable::setRows(const std::vector<QStringList>& rows) {
    const int count = static_cast<int>(rows.size());
    const bool resized = count != rowCount();
    setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const QStringList& texts = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < columnCount(); ++column) {
            const QString value = column < texts.size() ? texts[column] : QString();
            QTableWidgetItem* cell = item(row, column);
            // Rows just added by setRowCount have no items yet. A cell gets its item and alignment
            // once; later calls change only its text.
            if (!cell) {
                cell = new QTableWidgetItem(value);
                if (column >= m_firstNumericColumn) {
                    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                setItem(row, column, cell);
            } else if (cell->text() != value) {
                cell->setText(value);
            }
        }
    }
    if (resized) {
        updateGeometry();
    }
}

QString ReadingTable::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

QSize ReadingTable::sizeHint() const {
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int row = 0; row < rowCount(); ++row) {
        height += rowHeight(row);
    }
    // Only the height is worked out here: a header of 24, a frame of 1 and three rows of 20 give
    // 24 + 2 + 60 = 86.
    return {QTableWidget::sizeHint().width(), height};
}

QSize ReadingTable::minimumSizeHint() const {
    // The least height equals the hint, since rows squeezed out of sight would have no scroll bar
    // to reach them.
    return {QTableWidget::minimumSizeHint().width(), sizeHint().height()};
}

}  // namespace telvix::ui
