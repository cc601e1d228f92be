#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "fleet/host_table.h"

namespace telvix::ui {

// The fleet's hosts for a table view: one row per host, one column per fleet::Column; the view
// sorts through sort(). Each answer updates the rows in place while the hosts and their order
// stay, and resets the model when they change. GUI thread.
class HostTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HostTableModel(QObject* parent = nullptr);

    void setCurrent(const fleet::CurrentAnswers& answers);
    void setLastHour(const fleet::LastHourAnswers& answers);
    void clear();

    const fleet::HostTable& table() const { return m_table; }
    // The host on row; none off the rows.
    std::optional<fleet::HostKey> hostAt(int row) const;
    // The row of host; -1 when it is not listed.
    int rowOf(const fleet::HostKey& host) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The text of a reading as the table shows it.
    static QString readingText(fleet::Column column, double value);

private:
    template <typename Change>
    void update(Change change);

    fleet::HostTable m_table;
};

}  // namespace telvix::ui
