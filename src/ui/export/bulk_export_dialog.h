#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <vector>

#include "snapshot/snapshot.h"

namespace telvix::ui {

struct ExportFormat;

// The dialog's list: one checkable row per snapshot, labelled when the view shows it, with the
// ticks in one flag per row, so opening it and ticking every row cost no widget per snapshot.
class BulkSelectionModel final : public QAbstractListModel {
    Q_OBJECT

public:
    BulkSelectionModel(const std::vector<snapshot::Snapshot>& snapshots, QObject* parent);
    Q_DISABLE_COPY_MOVE(BulkSelectionModel)

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isTicked(std::size_t row) const { return m_selected[row] != 0; }
    // Ticks or clears every row at once.
    void setAll(bool ticked);

private:
    const std::vector<snapshot::Snapshot>& m_snapshots;
    std::vector<char> m_selected;
};

// Lists the snapshots it was given, oldest first, each with a tick box, and writes the ticked
// ones as JSON, CSV or the bulk HTML report. Owns its list; GUI thread only.
class BulkExportDialog final : public QDialog {
    Q_OBJECT

public:
    BulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots);
    Q_DISABLE_COPY_MOVE(BulkExportDialog)

    // The ticked snapshots, in list order.
    std::vector<snapshot::Snapshot> getSelected() const;

private:
    void exportSelected(const ExportFormat& format);

    std::vector<snapshot::Snapshot> m_snapshots;
    BulkSelectionModel* m_rows = nullptr;
};

// Opens the bulk dialog over parent on snapshots, or tells the user there is nothing to
// export. Returns at once. GUI thread.
void ShowBulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots);

}  // namespace telvix::ui
