#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include "process/process_filter.h"

namespace telvix::ui {

class ProcessTableModel;

// Sorts the process table by the raw values of a column and keeps the rows the filter text
// matches (name, command line, user, or the PID's leading digits). Sorting and filtering follow
// every update of the source. GUI thread only.
class ProcessSortFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ProcessSortFilterModel(ProcessTableModel& source, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProcessSortFilterModel)

    void setFilterText(const QString& typed);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ProcessTableModel& m_source;
    process::ProcessFilter m_filter;
};

}  // namespace telvix::ui
