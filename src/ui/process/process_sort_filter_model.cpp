#include "ui/process/process_sort_filter_model.h"

#include "ui/process/process_table_model.h"

namespace telvix::ui {

ProcessSortFilterModel::ProcessSortFilterModel(ProcessTableModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(&source);
    setSortRole(ProcessTableModel::SortRole);
    setDynamicSortFilter(true);
}

void ProcessSortFilterModel::setFilterText(const QString& typed) {
    m_filter = process::ProcessFilter(typed.toStdString());
    invalidateRowsFilter();
}

bool ProcessSortFilterModel::filterAcceptsRow(int sourceRow,
                                              const QModelIndex& sourceParent) const {
    const auto* p = sourceParent.isValid() ? nullptr : m_source.processAt(sourceRow);
    return p != nullptr && m_filter.matches(*p);
}

// Equal keys fall back to the PID, ascending in either order, so rows with the same CPU share
// keep a steady order.
bool ProcessSortFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto order = QVariant::compare(left.data(sortRole()), right.data(sortRole()));
    if (order != QPartialOrdering::Equivalent) {
        return order == QPartialOrdering::Less;
    }
    const auto* a = m_source.processAt(left.row());
    const auto* b = m_source.processAt(right.row());
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return sortOrder() == Qt::AscendingOrder ? a->key < b->key : b->key < a->key;
}

}  // namespace telvix::ui
