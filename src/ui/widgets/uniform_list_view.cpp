/*
 * Places, paints and hit-tests list rows by arithmetic: a row's top is its number times the row
 * height, less the scroll value. The height is measured from the first row on demand and cached in
 * m_rowHeight until a reset or a font or style change clears it. updateGeometries turns row count
 * and height into the scroll bar's range, and offsets are read back from that bar. Several
 * overrides call QAbstractItemView directly, passing over QListView's own handling.
 */
#include "ui/widgets/uniform_list_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace telvix::ui {

UniformListView::UniformListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    // Makes the scroll bar's value a pixel offset, which all the row arithmetic relies on.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int UniformListView::rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int UniformListView::rowHeight() const {
    // 0 means not measured yet, so callers that divide by the height check for an empty list
    // first. The floor of 1 below keeps the division valid when a delegate reports no height.
    if (m_rowHeight == 0 && rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = rowIndex(0);
        m_rowHeight = std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
    }
    return m_rowHeight;
}

QModelIndex UniformListView::rowIndex(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

int UniformListView::rowAt(int y) const {
    // Needs at least one row, or clamp's upper bound falls below its lower. With rows 20 high and
    // an offset of 30, y = 15 gives 45 / 20, row 2.
    return std::clamp((y + verticalOffset()) / rowHeight(), 0, rows() - 1);
}

QRect UniformListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()) {
        return {};
    }
    const int height = rowHeight();
    // Viewport coordinates: a row scrolled off the top has a negative y, such as row 1 of height
    // 20 at offset 50, which lies at -30.
    return {0, index.row() * height - verticalOffset(), viewport()->width(), height};
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (rect.isEmpty()) {
        return;
    }
    const int view = viewport()->height();
    // Back from viewport to content coordinates, the unit of the scroll value.
    const int top = rect.top() + verticalOffset();
    int value = verticalOffset();
    switch (hint) {
        case PositionAtTop:
            value = top;
            break;
        case PositionAtBottom:
            value = top + rect.height() - view;
            break;
        case PositionAtCenter:
            value = top + (rect.height() - view) / 2;
            break;
        // Scrolls no further than needed, and not at all for a row in full view. With rows 20 high
        // and a view of 100, row 7 below the edge gives 140 + 20 - 100 = 60.
        case EnsureVisible:
            if (rect.top() < 0) {
                value = top;
            } else if (rect.bottom() >= view) {
                value = top + rect.height() - view;
            }
            break;
    }
    verticalScrollBar()->setValue(value);
}

QModelIndex UniformListView::indexAt(const QPoint& point) const {
    if (rows() == 0 || point.y() < 0 || !viewport()->rect().contains(point)) {
        return {};
    }
    const int row = (point.y() + verticalOffset()) / rowHeight();
    // The space below the last row belongs to no index, whereas rowAt would clamp to the last row.
    return row < rows() ? rowIndex(row) : QModelIndex();
}

void UniformListView::doItemsLayout() {
    QAbstractItemView::doItemsLayout();
}

void UniformListView::reset() {
    // Cleared before the base call, so that a geometry update during the reset measures the new
    // first row.
    m_rowHeight = 0;
    QListView::reset();
}

void UniformListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // The scroll range must count the new rows before the offset is read below.
    updateGeometries();
    if (parent != rootIndex()) {
        return;
    }
    // The rows below the new ones only move down: their pixels are moved, and only the new
    // rows are painted, so a capture formats one row rather than every row on show.
    const int height = rowHeight();
    // Rows inserted above the view push everything down from y = 0. One row inserted at 3, with
    // height 20 and offset 0, moves the pixels from y = 60 down by 20, and the strip laid bare is
    // repainted.
    const int from = std::max(0, start * height - verticalOffset());
    const QRect below(0, from, viewport()->width(), viewport()->height() - from);
    if (below.height() > 0) {
        viewport()->scroll(0, (end - start + 1) * height, below);
    }
}

void UniformListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // update only queues a paint, which runs later, once the rows are gone.
    viewport()->update();
}

void UniformListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void UniformListView::paintEvent(QPaintEvent* event) {
    if (rows() == 0) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hover = viewport()->underMouse()
                                  ? indexAt(viewport()->mapFromGlobal(QCursor::pos()))
                                  : QModelIndex();
    const QRect area = event->rect();
    // Paints just the rows that cross the exposed area: y 60 to 119 at offset 0 with rows 20 high
    // gives rows 3 to 5.
    for (int row = rowAt(area.top()), last = rowAt(area.bottom()); row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        // A disabled item in an enabled view needs both the state bit and the palette group
        // changed, as a delegate may draw from either.
        if ((base.state & QStyle::State_Enabled) && !(model()->flags(index) & Qt::ItemIsEnabled)) {
            option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void UniformListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
}

void UniformListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The old height has to go first, since updateGeometries measures again and sets the range
        // from it.
        m_rowHeight = 0;
        updateGeometries();
    }
    QListView::changeEvent(event);
}

void UniformListView::scrollContentsBy(int dx, int dy) {
    QAbstractItemView::scrollContentsBy(dx, dy);
}

int UniformListView::horizontalOffset() const {
    return 0;
}

int UniformListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

QModelIndex UniformListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0) {
        return {};
    }
    const int page = std::max(1, viewport()->height() / rowHeight());
    // With no current row, -1 makes a step down land on row 0; steps up go further below zero and
    // are clamped to 0 at the end.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    int next = row;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            next = row - 1;
            break;
        case MoveDown:
        case MoveNext:
            next = row + 1;
            break;
        case MovePageUp:
            next = row - page;
            break;
        case MovePageDown:
            next = row + page;
            break;
        case MoveHome:
            next = 0;
            break;
        case MoveEnd:
            next = count - 1;
            break;
        // Other actions, such as left and right, stay on the current row, or pick row 0 when there
        // is none.
        default:
            break;
    }
    return rowIndex(std::clamp(next, 0, count - 1));
}

void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel() || rows() == 0) {
        return;
    }
    const QRect area = rect.normalized();
    // Rows are contiguous, so the two end indexes describe the whole selection however many rows
    // it spans. A rectangle reaching past the list is clamped to its first or last row.
    const QItemSelection selection(rowIndex(rowAt(area.top())), rowIndex(rowAt(area.bottom())));
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() == rootIndex()) {
            // One rectangle covers a whole range, from its top row to its bottom row, cut to the
            // viewport, so the cost depends on the number of ranges and not of rows.
            region += QRect(visualRect(rowIndex(range.top())).topLeft(),
                            visualRect(rowIndex(range.bottom())).bottomRight())
                          .intersected(viewport()->rect());
        }
    }
    return region;
}

void UniformListView::updateGeometries() {
    const int height = rowHeight();
    const int view = viewport()->height();
    verticalScrollBar()->setSingleStep(std::max(1, height));
    verticalScrollBar()->setPageStep(view);
    // The largest value puts the last row at the bottom edge: 10 rows of 20 in a view of 150 give
    // 50. A list that fits gives 0 and can't scroll.
    verticalScrollBar()->setRange(0, std::max(0, rows() * height - view));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

}  // namespace telvix::ui
