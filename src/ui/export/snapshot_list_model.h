#pragma once

#include <QAbstractListModel>
#include <QString>

#include "snapshot/snapshot.h"

namespace telvix::ui {

struct SnapshotStore;

// "<time> | CPU x% | RAM y% | DN d B/s | UP u B/s", as the list and the bulk dialog show it.
QString snapshotLabel(const snapshot::Snapshot& snap);

// The store as a list, newest first. Rows are formatted one at a time under snapsMu when the
// view asks for them. GUI thread only.
class SnapshotListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    SnapshotListModel(SnapshotStore& store, QObject* parent);
    Q_DISABLE_COPY_MOVE(SnapshotListModel)

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Shows the snapshots stored since the last call, as new rows on top.
    void refresh();

    // Turns a chosen row into the store position it shows; -1 for a row outside the list.
    void rowSelected(int row);
    void rowUnselected();

private:
    // Store position shown by row, or -1. Rows count from the length last shown, so a row keeps
    // naming what the view displays while newer captures wait to be shown.
    long positionOfRow(int row) const;

    SnapshotStore& m_store;
    int m_rows = 0;
};

}  // namespace telvix::ui
