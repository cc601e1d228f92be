#pragma once

#include <sys/types.h>

#include <QSortFilterProxyModel>
#include <QString>

#include "process/process.h"
#include "process/process_filter.h"

namespace telvix::ui {

class ProcessSource;

// Which processes the list shows, before the filter text.
enum class ProcessView {
    All,
    Mine,    // those of the user running this program
    Active,  // those that used CPU time in the last refresh
};

// Sorts the process list by the raw values of a column and keeps the processes the view and
// the filter text match (name, command line, user, or the PID's leading digits); kernel
// threads only when asked for. Over a tree, siblings are sorted and a match keeps its
// ancestors. Sorting and filtering follow every update of the source. GUI thread only.
class ProcessSortFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // model is a process model: a ProcessTableModel or a ProcessTreeModel.
    template <typename Model>
    explicit ProcessSortFilterModel(Model& model, QObject* parent = nullptr)
        : ProcessSortFilterModel(model, model, parent) {}
    ProcessSortFilterModel(QAbstractItemModel& model, ProcessSource& source, QObject* parent);
    Q_DISABLE_COPY_MOVE(ProcessSortFilterModel)

    template <typename Model>
    void useSource(Model& model) {
        useSource(model, model);
    }
    void useSource(QAbstractItemModel& model, ProcessSource& source);
    ProcessSource& source() const { return *m_source; }

    void setFilterText(const QString& typed);
    void setView(ProcessView view);
    ProcessView view() const { return m_view; }
    // Off at first: most of a machine's processes are kernel threads.
    void setShowKernelThreads(bool show);
    bool showsKernelThreads() const { return m_kernelThreads; }
    // The user "My processes" means; this program's real UID at first.
    void setOwnUid(uid_t uid);

    // Whether the process matches on its own, not only as an ancestor of one that does.
    bool accepts(const process::Process& p) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ProcessSource* m_source;
    process::ProcessFilter m_filter;
    ProcessView m_view = ProcessView::All;
    bool m_kernelThreads = false;
    uid_t m_ownUid;
};

}  // namespace telvix::ui
