#include "ui/export/bulk_export_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/timestamp.h"
#include "snapshot/writers.h"
#include "ui/export/export_flow.h"
#include "ui/export/snapshot_list_model.h"

namespace telvix::ui {
namespace {

QPushButton* addButton(QHBoxLayout* row, const char* objectName, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(objectName));
    row->addWidget(button);
    return button;
}

}  // namespace

BulkExportDialog::BulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots)
    : QDialog(parent), m_snapshots(std::move(snapshots)) {
    std::stable_sort(m_snapshots.begin(), m_snapshots.end(),
                     [](const snapshot::Snapshot& a, const snapshot::Snapshot& b) {
                         return a.TS.time < b.TS.time;
                     });
    setWindowTitle(QStringLiteral("Bulk Export Snapshots"));

    auto* listBox = new QWidget;
    listBox->setObjectName(QStringLiteral("listBox"));
    listBox->setAccessibleName(QStringLiteral("Snapshots to export, oldest first"));
    auto* listLayout = new QVBoxLayout(listBox);
    for (std::size_t i = 0; i < m_snapshots.size(); ++i) {
        auto* row = new QCheckBox(snapshotLabel(m_snapshots[i]));
        connect(row, &QCheckBox::toggled, this, [this, i](bool ticked) { m_selected[i] = ticked; });
        listLayout->addWidget(row);
        m_rows.push_back(row);
    }
    listLayout->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setAccessibleName(QStringLiteral("Snapshots"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumSize(750, 420);
    scroll->setWidget(listBox);

    auto* buttons = new QHBoxLayout;
    connect(addButton(buttons, "selectAllBtn", QStringLiteral("Select All")), &QPushButton::clicked,
            this, [this] { setAll(true); });
    connect(addButton(buttons, "clearBtn", QStringLiteral("Clear")), &QPushButton::clicked, this,
            [this] { setAll(false); });
    connect(addButton(buttons, "exportJSON", QStringLiteral("Export JSON")), &QPushButton::clicked,
            this, [this] { exportSelected(Format::JSON); });
    connect(addButton(buttons, "exportCSV", QStringLiteral("Export CSV")), &QPushButton::clicked,
            this, [this] { exportSelected(Format::CSV); });
    connect(addButton(buttons, "exportHTML", QStringLiteral("Export HTML")), &QPushButton::clicked,
            this, [this] { exportSelected(Format::HTML); });

    auto* dismiss = new QHBoxLayout;
    dismiss->addStretch();
    connect(addButton(dismiss, "closeBtn", QStringLiteral("Close")), &QPushButton::clicked, this,
            &QDialog::reject);

    auto* content = new QVBoxLayout(this);
    content->addWidget(scroll, 1);
    content->addLayout(buttons);
    content->addLayout(dismiss);
}

std::vector<snapshot::Snapshot> BulkExportDialog::getSelected() const {
    std::vector<snapshot::Snapshot> ticked;
    for (const auto& [index, on] : m_selected) {
        if (on) {
            ticked.push_back(m_snapshots[index]);
        }
    }
    return ticked;
}

void BulkExportDialog::setAll(bool ticked) {
    for (std::size_t i = 0; i < m_snapshots.size(); ++i) {
        m_selected[i] = ticked;
    }
    for (QCheckBox* row : m_rows) {
        row->setChecked(ticked);
    }
}

void BulkExportDialog::exportSelected(Format format) {
    const QString title = QStringLiteral("Export");
    std::vector<snapshot::Snapshot> data = getSelected();
    if (data.empty()) {
        showInformation(this, title, QStringLiteral("No snapshots selected."));
        return;
    }
    const QString stamp = QString::fromStdString(common::Timestamp::now().fileNameForm());
    DocumentWriter write;
    QString name;
    switch (format) {
        case Format::JSON:
            name = QStringLiteral("telvix_snapshots_%1.json").arg(stamp);
            write = [data = std::move(data)](snapshot::ByteSink& out) {
                return snapshot::writeSnapshotsJSON(out, data);
            };
            break;
        case Format::CSV:
            name = QStringLiteral("telvix_snapshots_%1.csv").arg(stamp);
            write = [data = std::move(data)](snapshot::ByteSink& out) {
                return snapshot::writeSnapshotsCSV(out, data);
            };
            break;
        case Format::HTML:
            name = QStringLiteral("telvix_snapshots_%1.html").arg(stamp);
            write = [data = std::move(data)](snapshot::ByteSink& out) {
                return snapshot::writeBulkHTML(out, data, common::Timestamp::now());
            };
            break;
    }
    exportToChosenFile(this, title, name, std::move(write));
}

void ShowBulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots) {
    if (snapshots.empty()) {
        showInformation(parent, QStringLiteral("Export"),
                        QStringLiteral("No snapshots available."));
        return;
    }
    auto* dialog = new BulkExportDialog(parent, std::move(snapshots));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace telvix::ui
