#pragma once

#include <QStringList>
#include <QTableWidget>
#include <vector>

namespace telvix::ui {

// A read-only table of readings, one row per thing measured, refilled in place: a cell is
// touched only when its text changed, so a refresh twice a second repaints what moved. The
// columns from the first numeric one on are right-aligned. Its height follows its rows, so a
// page scrolls instead of the table. GUI thread only.
class ReadingTable final : public QTableWidget {
    Q_OBJECT
public:
    ReadingTable(const QStringList& headings, int firstNumericColumn, QWidget* parent = nullptr);

    // One text per heading in every row; missing texts read as empty.
    void setRows(const std::vector<QStringList>& rows);
    QString cellText(int row, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_firstNumericColumn;
};

}  // namespace telvix::ui
