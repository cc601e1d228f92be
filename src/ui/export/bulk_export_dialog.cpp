/*
 * Lets the user tick snapshots in a list and export the ticked ones in a chosen format. The dialog
 * owns the sorted snapshots, and the model reads them by reference while holding one tick flag per
 * row, so row i means the same snapshot in both. An export button gathers the ticked rows as
 * copies, wraps them in the format's writer and hands that to the save dialog flow.
 */
#include "ui/export/bulk_export_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/timestamp.h"
#include "ui/export/export_flow.h"
#include "ui/export/export_formats.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/widgets/uniform_list_view.h"

namespace telvix::ui {
namespace {

QPushButton* addButton(QHBoxLayout* row, const QString& objectName, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(objectName);
    row->addWidget(button);
    return button;
}

}  // namespace

// Keeps a reference to the caller's vector, which must outlive the model's use and keep its size
// and order: the flags are sized once here and matched to snapshots by position alone.
BulkSelectionModel::BulkSelectionModel(const std::vector<snapshot::Snapshot>& snapshots,
                                       QObject* parent)
    : QAbstractListModel(parent), m_snapshots(snapshots), m_selected(snapshots.size(), 0) {}

int BulkSelectionModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_snapshots.size());
}

QVariant BulkSelectionModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid indexes, rows out of range and indexes of another model before the row is
    // used as an unchecked subscript.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return snapshotLabel(m_snapshots[row]);
        case Qt::CheckStateRole:
            return isTicked(row) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

bool BulkSelectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // Only Checked sets the flag; any other state, partially checked included, clears it.
    m_selected[static_cast<std::size_t>(index.row())] =
        value.value<Qt::CheckState>() == Qt::Checked ? 1 : 0;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags BulkSelectionModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void BulkSelectionModel::setAll(bool ticked) {
    std::fill(m_selected.begin(), m_selected.end(), ticked ? 1 : 0);
    // With no rows, rowCount() - 1 would be -1 and there would be no valid range to announce.
    if (!m_selected.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
}

BulkExportDialog::BulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots)
    : QDialog(parent), m_snapshots(std::move(snapshots)) {
    // Must come before the model is built, since ticks are tied to positions. The stable sort
    // keeps snapshots with equal times in the order they were given.
    std::stable_sort(m_snapshots.begin(), m_snapshots.end(),
                     [](const snapshot::Snapshot& a, const snapshot::Snapshot& b) {
                         return a.TS.time < b.TS.time;
                     });
    setWindowTitle(tr("Bulk Export Snapshots"));

    m_rows = new BulkSelectionModel(m_snapshots, this);
    auto* listBox = new UniformListView;
    listBox->setObjectName(QStringLiteral("listBox"));
    listBox->setAccessibleName(tr("Snapshots to export, oldest first"));
    listBox->setMinimumSize(750, 420);
    listBox->setModel(m_rows);

    auto* buttons = new QHBoxLayout;
    connect(addButton(buttons, QStringLiteral("selectAllBtn"), tr("Select All")),
            &QPushButton::clicked, m_rows, [this] { m_rows->setAll(true); });
    connect(addButton(buttons, QStringLiteral("clearBtn"), tr("Clear")), &QPushButton::clicked,
            m_rows, [this] { m_rows->setAll(false); });
    for (const ExportFormat& format : kExportFormats) {
        const QString extension = QString::fromLatin1(format.extension).toUpper();
        // The captured format is an element of the global kExportFormats, so the reference
        // outlives this loop. The extension "json" gives the object name "exportJSON".
        connect(addButton(buttons, QStringLiteral("export") + extension, format.label()),
                &QPushButton::clicked, this, [this, &format] { exportSelected(format); });
    }

    auto* dismiss = new QHBoxLayout;
    dismiss->addStretch();
    connect(addButton(dismiss, QStringLiteral("closeBtn"), tr("Close")), &QPushButton::clicked,
            this, &QDialog::reject);

    auto* content = new QVBoxLayout(this);
    content->addWidget(listBox, 1);
    content->addLayout(buttons);
    content->addLayout(dismiss);
}

std::vector<snapshot::Snapshot> BulkExportDialog::getSelected() const {
    std::vector<snapshot::Snapshot> ticked;
    for (std::size_t i = 0; i < m_snapshots.size(); ++i) {
        if (m_rows->isTicked(i)) {
            // Copied rather than moved, so the list stays whole and the user can export again, in
            // another format for instance.
            ticked.push_back(m_snapshots[i]);
        }
    }
    return ticked;
}

void BulkExportDialog::exportSelected(const ExportFormat& format) {
    const QString title = tr("Export");
    std::vector<snapshot::Snapshot> data = getSelected();
    if (data.empty()) {
        showInformation(this, title, tr("No snapshots selected."));
        return;
    }
    // This dialog is the parent of the save dialog and of the job that follows, so closing it
    // during an export deletes the job, which cancels the export. The profile text is left empty
    // because the bulk writers do not use it.
    exportToChosenFile(
        this, title, format.fileName("telvix_snapshots_", common::Timestamp::now().fileNameForm()),
        format.writer(ExportOrigin::BulkDialog, std::move(data), {}));
}

void ShowBulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots) {
    if (snapshots.empty()) {
        showInformation(parent, BulkExportDialog::tr("Export"),
                        BulkExportDialog::tr("No snapshots available."));
        return;
    }
    // On the heap because open() returns at once; the attribute set next makes closing the dialog
    // delete it.
    auto* dialog = new BulkExportDialog(parent, std::move(snapshots));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace telvix::ui
