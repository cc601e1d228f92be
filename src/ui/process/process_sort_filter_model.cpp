/*
 * Decides which process rows are visible and in what order, reading whole process records from the
 * source rather than the model's cell data. Each setter stores its criterion and has the row
 * filter run again; that calls filterAcceptsRow, which looks the row up in the source and passes
 * the process to accepts. The model and the source must describe the same rows, since indexes of
 * one are resolved by the other.
 */
#include "ui/process/process_sort_filter_model.h"

#include <unistd.h>

#include "ui/process/process_columns.h"
#include "ui/process/process_source.h"

namespace telvix::ui {

ProcessSortFilterModel::ProcessSortFilterModel(QAbstractItemModel& model, ProcessSource& source,
                                               QObject* parent)
    : QSortFilterProxyModel(parent), m_source(&source), m_ownUid(::getuid()) {
    setSourceModel(&model);
    setSortRole(kProcessSortRole);
    setDynamicSortFilter(true);
    // Over a tree, a match shows with the parents that lead to it.
    setRecursiveFilteringEnabled(true);
}

void ProcessSortFilterModel::useSource(QAbstractItemModel& model, ProcessSource& source) {
    // Set before the model, because setSourceModel resets the proxy and rows may then be filtered
    // and sorted through m_source.
    m_source = &source;
    setSourceModel(&model);
}

void ProcessSortFilterModel::setFilterText(const QString& typed) {
    m_filter = process::ProcessFilter(typed.toStdString());
    invalidateRowsFilter();
}

void ProcessSortFilterModel::setView(ProcessView view) {
    if (view != m_view) {
        m_view = view;
        invalidateRowsFilter();
    }
}

void ProcessSortFilterModel::setShowKernelThreads(bool show) {
    if (show != m_kernelThreads) {
        m_kernelThreads = show;
        invalidateRowsFilter();
    }
}

void ProcessSortFilterModel::setOwnUid(uid_t uid) {
    m_ownUid = uid;
    invalidateRowsFilter();
}

bool ProcessSortFilterModel::accepts(const process::Process& p) const {
    // Checked before the view, so hidden kernel threads stay out of Mine and Active too.
    if (p.kernelThread && !m_kernelThreads) {
        return false;
    }
    switch (m_view) {
        case ProcessView::Mine:
            if (p.uid != m_ownUid) {
                return false;
            }
            break;
        case ProcessView::Active:
            if (p.cpuPercent <= 0) {
                return false;
            }
            break;
        case ProcessView::All:
            break;
    }
    return m_filter.matches(p);
}

bool ProcessSortFilterModel::filterAcceptsRow(int sourceRow,
                                              const QModelIndex& sourceParent) const {
    const auto* p = m_source->processOf(sourceModel()->index(sourceRow, 0, sourceParent));
    return p != nullptr && accepts(*p);
}

// Equal keys fall back to the PID, ascending in either order, so rows with the same CPU share
// keep a steady order.
bool ProcessSortFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* a = m_source->processOf(left);
    const auto* b = m_source->processOf(right);
    if (a == nullptr || b == nullptr) {
        return false;
    }
    // An unordered result counts as not less and skips the PID fallback.
    const auto order = compareCells(*a, *b, left.column(), CellContext{});
    if (order != std::partial_ordering::equivalent) {
        return order == std::partial_ordering::less;
    }
    // For a descending sort Qt calls lessThan with the operands swapped, so the key comparison is
    // swapped back: for tied PIDs 10 and 20 it asks about (20, 10), gets true, and 10 still comes
    // first.
    return sortOrder() == Qt::AscendingOrder ? a->key < b->key : b->key < a->key;
}

}  // namespace telvix::ui
