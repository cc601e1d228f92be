#pragma once

#include <QListView>

namespace telvix::ui {

// A list of one-line rows of one height, one under the other. Rows are placed by arithmetic
// from the first row's height, so a row inserted or a whole list ticked costs the same at
// 100,000 rows as at 10: only the rows on show are asked for their text. QListView itself
// walks every row on each change, even with uniform item sizes. GUI thread.
class UniformListView final : public QListView {
    Q_OBJECT

public:
    explicit UniformListView(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(UniformListView)

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;

private:
    int rows() const;
    // The first row's height, measured once; 0 while the list is empty.
    int rowHeight() const;
    QModelIndex rowIndex(int row) const;
    // The row at y in the viewport, clamped into the list.
    int rowAt(int y) const;

    mutable int m_rowHeight = 0;
};

}  // namespace telvix::ui
