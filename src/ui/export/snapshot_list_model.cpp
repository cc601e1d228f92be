/*
 * Shows the snapshot store as a list with the newest on top. The view sees m_rows rows, a length
 * that refresh() alone moves on, so captures added meanwhile do not shift what is displayed. Rows
 * are turned into store positions from that length, and the store itself is read or changed under
 * snapsMu.
 */
#include "ui/export/snapshot_list_model.h"

#include <mutex>
#include <string>

#include "common/number_format.h"
#include "ui/window_context.h"

namespace telvix::ui {

QString snapshotLabel(const snapshot::Snapshot& snap) {
    std::string text = snap.TS.displayForm();
    text += " | CPU ";
    common::appendFixed(text, snap.CPU, 1);
    text += "% | RAM ";
    common::appendFixed(text, snap.RAM, 1);
    text += "% | DN ";
    common::appendFixed(text, snap.NetDownBps, 0);
    text += " B/s | UP ";
    common::appendFixed(text, snap.NetUpBps, 0);
    text += " B/s";
    return QString::fromStdString(text);
}

SnapshotListModel::SnapshotListModel(SnapshotStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store) {}

int SnapshotListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant SnapshotListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.parent().isValid()) {
        return {};
    }
    const long pos = positionOfRow(index.row());
    if (pos < 0) {
        return QString();
    }
    std::lock_guard lock(m_store.snapsMu);
    return snapshotLabel(m_store.snaps[static_cast<std::size_t>(pos)]);
}

void SnapshotListModel::refresh() {
    std::size_t stored = 0;
    {
        std::lock_guard lock(m_store.snapsMu);
        stored = m_store.snaps.size();
    }
    const int rows = static_cast<int>(stored);
    // The list grows but does not shrink: a store no longer than what is shown changes nothing.
    if (rows <= m_rows) {
        return;
    }
    // Newest first: new snapshots enter at the top, and a selected row moves down with its
    // snapshot.
    beginInsertRows({}, 0, rows - m_rows - 1);
    // With 3 rows shown and 5 stored, rows 0 to 1 are inserted.
    m_rows = rows;
    endInsertRows();
}

void SnapshotListModel::rowSelected(int row) {
    const long pos = positionOfRow(row);
    std::lock_guard lock(m_store.snapsMu);
    m_store.selectedSnapIndex = pos;
}

void SnapshotListModel::rowUnselected() {
    std::lock_guard lock(m_store.snapsMu);
    m_store.selectedSnapIndex = -1;
}

long SnapshotListModel::positionOfRow(int row) const {
    if (row < 0 || row >= m_rows) {
        return -1;
    }
    // With 5 rows shown, row 0 is position 4 and row 4 is position 0.
    return static_cast<long>(m_rows) - 1 - row;
}

}  // namespace telvix::ui
