/*
 * Serves a key-sorted process list to Qt views as a flat table, where a process's row is its
 * position in m_processes. A refresh enters through update, which compares the held list with the
 * new one and applies the difference as removals, insertions and overwritten values, announcing
 * them as it goes. Cells are formed from the held process and the CPU scale in m_context, so a
 * change of scale needs no new list.
 */
#include "ui/process/process_table_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "process/row_diff.h"

namespace telvix::ui {

ProcessTableModel::ProcessTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_processes.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ProcessColumn::Count;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    const auto* p = processOf(index);
    return p == nullptr ? QVariant() : shownCell(*p, index.column(), role, m_context);
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return columnTitle(section, m_context.scale);
}

// The list must be sorted by key, since indexOfKey searches the result by halving. Insertions come
// after removals because their ranges are rows of the new list: with A, B, E held and A, C, D, E
// coming, row 1 leaves, then C and D go in as rows 1 to 2. From there a row number means the same
// process in both lists, which the overwriting below relies on.
void ProcessTableModel::update(std::vector<process::Process> processes) {
    const auto diff = process::diffRows(m_processes, processes);
    const auto at = [](const process::RowRange& range, std::size_t offset = 0) {
        return static_cast<long>(range.first + offset);
    };
    for (const auto& range : diff.removed) {
        beginRemoveRows({}, static_cast<int>(range.first), static_cast<int>(range.last));
        // A range includes its last row while erase stops before its end, hence the 1: rows 3 to 5
        // erase three elements.
        m_processes.erase(m_processes.begin() + at(range),
                          m_processes.begin() + at(range, range.last - range.first + 1));
        endRemoveRows();
    }
    for (const auto& range : diff.inserted) {
        beginInsertRows({}, static_cast<int>(range.first), static_cast<int>(range.last));
        std::vector<std::unique_ptr<process::Process>> arrivals;
        arrivals.reserve(range.last - range.first + 1);
        for (std::size_t row = range.first; row <= range.last; ++row) {
            arrivals.push_back(std::make_unique<process::Process>(std::move(processes[row])));
        }
        m_processes.insert(m_processes.begin() + at(range),
                           std::make_move_iterator(arrivals.begin()),
                           std::make_move_iterator(arrivals.end()));
        endInsertRows();
    }
    for (const auto& range : diff.changed) {
        for (std::size_t row = range.first; row <= range.last; ++row) {
            *m_processes[row] = std::move(processes[row]);
        }
    }
    // One signal over the span: the proxy re-sorts it in one pass, not once per run.
    if (!diff.changed.empty()) {
        // Runs 2 to 3 and 8 to 9 are announced as rows 2 to 9, unchanged ones included; this
        // counts on the runs being in ascending order.
        Q_EMIT dataChanged(
            index(static_cast<int>(diff.changed.front().first), 0),
            index(static_cast<int>(diff.changed.back().last), ProcessColumn::Count - 1));
    }
}

std::vector<process::Process> ProcessTableModel::processList() const {
    std::vector<process::Process> list;
    list.reserve(m_processes.size());
    for (const auto& p : m_processes) {
        list.push_back(*p);
    }
    return list;
}

const process::Process* ProcessTableModel::processOf(const QModelIndex& index) const {
    // An index of a proxy over this table gives null; it has to be mapped to the source first.
    return index.isValid() && index.model() == this && !index.parent().isValid()
               ? processAt(index.row())
               : nullptr;
}

QModelIndex ProcessTableModel::indexOfKey(const process::ProcessKey& key) const {
    const auto found =
        std::lower_bound(m_processes.begin(), m_processes.end(), key,
                         [](const auto& p, const process::ProcessKey& k) { return p->key < k; });
    // The search stops at the first key not below the one sought, which may belong to another
    // process.
    if (found == m_processes.end() || (*found)->key != key) {
        return {};
    }
    return index(static_cast<int>(found - m_processes.begin()), 0);
}

std::size_t ProcessTableModel::countIf(
    const std::function<bool(const process::Process&)>& test) const {
    return static_cast<std::size_t>(std::count_if(m_processes.begin(), m_processes.end(),
                                                  [&](const auto& p) { return test(*p); }));
}

void ProcessTableModel::setCpuScale(CpuScale scale, unsigned cores) {
    m_context.scale = scale;
    m_context.cores = cores;
    Q_EMIT headerDataChanged(Qt::Horizontal, ProcessColumn::Cpu, ProcessColumn::Cpu);
    // With no rows, rowCount() - 1 would be -1 and name no cell.
    if (!m_processes.empty()) {
        Q_EMIT dataChanged(index(0, ProcessColumn::Cpu), index(rowCount() - 1, ProcessColumn::Cpu));
    }
}

const process::Process* ProcessTableModel::processAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_processes.size()) {
        return nullptr;
    }
    return m_processes[static_cast<std::size_t>(row)].get();
}

}  // namespace telvix::ui
