#include "ui/tabs/snapshots_tab.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollArea>
#include <mutex>

#include "ui/export/export_actions.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/snapshot_store.h"
#include "ui/widgets/uniform_list_view.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

QWidget* snapshotsPage(Controls& ui) {
    ui.snapBtn = button("snapBtn", "Snapshot", false);
    ui.exportJSONBtn = button("exportJSONBtn", "Export JSON", false);
    ui.exportCSVBtn = button("exportCSVBtn", "Export CSV", false);
    ui.exportHTMLBtn = button("exportHTMLBtn", "Export HTML", false);
    ui.bulkExportBtn = button("bulkExportBtn", "Export Selected...", true);
    ui.snapList = named(new UniformListView, "snapList");
    ui.snapListScroll = verticalScroll("snapListScroll", 700, 420, ui.snapList);
    ui.snapListScroll->setAccessibleName(QStringLiteral("Snapshots"));
    ui.snapList->setAccessibleName(QStringLiteral("Snapshot list, newest first"));
    return stack(
        {row({ui.snapBtn, ui.exportJSONBtn, ui.exportCSVBtn, ui.exportHTMLBtn, ui.bulkExportBtn}),
         separator(), ui.snapListScroll},
        ui.snapListScroll);
}

}  // namespace

Tab snapshotsTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    QWidget* page = snapshotsPage(ui);
    {
        std::lock_guard lock(ctx.store.snapsMu);
        ctx.store.snaps.reserve(kSnapshotReserve);
    }
    ui.snapListModel = new SnapshotListModel(ctx.store, ui.snapList);
    ui.snapList->setModel(ui.snapListModel);
    ui.snapList->setSelectionMode(QAbstractItemView::SingleSelection);
    QItemSelectionModel* selection = ui.snapList->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, ui.snapListModel,
                     [model = ui.snapListModel, selection](const QItemSelection& selected,
                                                           const QItemSelection& deselected) {
                         // New rows on top report a change with nothing selected or deselected; the
                         // chosen snapshot stays chosen.
                         if (selected.isEmpty() && deselected.isEmpty()) {
                             return;
                         }
                         const QModelIndexList rows = selection->selectedIndexes();
                         if (rows.isEmpty()) {
                             model->rowUnselected();
                         } else {
                             model->rowSelected(rows.first().row());
                         }
                     });
    QObject::connect(ui.snapBtn, &QPushButton::clicked, ui.snapBtn,
                     [&ctx] { buildAndStoreSnapshot(ctx); });
    // Snapshots and their exports wait for the first session, which brings a sample.
    QObject::connect(&ctx.shared, &SharedSettings::sessionStarted, ui.snapBtn, [&ctx] {
        for (QPushButton* b :
             {ctx.ui.snapBtn, ctx.ui.exportJSONBtn, ctx.ui.exportCSVBtn, ctx.ui.exportHTMLBtn}) {
            b->setEnabled(true);
        }
    });
    attachExportButtons(ctx);
    QObject::connect(&ctx.shared, &SharedSettings::snapshotsChanged, ui.snapListModel,
                     [model = ui.snapListModel] { model->refresh(); });
    ui.snapListModel->refresh();
    return {page, QStringLiteral("Snapshots")};
}

}  // namespace telvix::ui
