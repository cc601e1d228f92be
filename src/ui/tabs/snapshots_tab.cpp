/*
 * Builds the Snapshots page and joins its buttons and list to the snapshot store. A click on
 * Snapshot builds and stores one, the shared settings' change signal makes the list model refresh,
 * and selecting a row tells the model which snapshot is chosen. The model has to be set on the
 * list before the selection is connected.
 */
#include "ui/tabs/snapshots_tab.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollArea>
#include <mutex>

#include "ui/export/export_actions.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/shortcuts.h"
#include "ui/snapshot_store.h"
#include "ui/widgets/uniform_list_view.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct SnapshotsTexts {
    Q_DECLARE_TR_FUNCTIONS(SnapshotsTab)
};

// The widgets the Snapshots tab's handlers use; the page owns them.
struct SnapshotsWidgets {
    QWidget* page;
    QPushButton* snapshot;
    ExportButtons exports;
    UniformListView* list;
};

SnapshotsWidgets snapshotsPage() {
    // Created with false, like the three format buttons, and enabled by the session handler in
    // snapshotsTab(). Export Selected is created with true and that handler leaves it alone.
    QPushButton* snapshot = button("snapBtn", SnapshotsTexts::tr("Snapshot"), false);
    const ExportButtons exports{
        .formats = {button("exportJSONBtn", SnapshotsTexts::tr("Export JSON"), false),
                    button("exportCSVBtn", SnapshotsTexts::tr("Export CSV"), false),
                    button("exportHTMLBtn", SnapshotsTexts::tr("Export HTML"), false)},
        .selected = button("bulkExportBtn", SnapshotsTexts::tr("Export Selected..."), true),
    };
    auto* list = named(new UniformListView, "snapList");
    QScrollArea* scroll = verticalScroll("snapListScroll", 700, 420, list);
    scroll->setAccessibleName(SnapshotsTexts::tr("Snapshots"));
    list->setAccessibleName(SnapshotsTexts::tr("Snapshot list, newest first"));
    QWidget* page = stack({row({snapshot, exports.formats[0], exports.formats[1],
                                exports.formats[2], exports.selected}),
                           separator(), scroll},
                          scroll);
    return {page, snapshot, exports, list};
}

SnapshotListModel* listModel(WindowContext& ctx, UniformListView* list) {
    auto* model = new SnapshotListModel(ctx.store, list);
    list->setModel(model);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fetched after setModel(), which gives the view a new selection model; a pointer taken
    // earlier would miss the selections made in this list.
    QItemSelectionModel* selection = list->selectionModel();
    QObject::connect(
        selection, &QItemSelectionModel::selectionChanged, model,
        [model, selection](const QItemSelection& selected, const QItemSelection& deselected) {
            // New rows on top report a change with nothing selected or deselected; the
            // chosen snapshot stays chosen.
            if (selected.isEmpty() && deselected.isEmpty()) {
                return;
            }
            // Asks for the whole selection, as the signal's arguments hold only what changed.
            // Going from row 2 to row 0 reports 0 selected and 2 deselected, and ends in
            // rowSelected(0). Single selection makes the first index the only choice.
            const QModelIndexList rows = selection->selectedIndexes();
            if (rows.isEmpty()) {
                model->rowUnselected();
            } else {
                model->rowSelected(rows.first().row());
            }
        });
    QObject::connect(&ctx.shared, &SharedSettings::snapshotsChanged, model,
                     [model] { model->refresh(); });
    // The signal announces only later changes, so this call brings in what the store already
    // holds.
    model->refresh();
    return model;
}

}  // namespace

Tab snapshotsTab(WindowContext& ctx) {
    const SnapshotsWidgets tab = snapshotsPage();
    {
        // The list of snapshots is guarded by this mutex. The inner block releases it before the
        // model is created and refreshed from the same store. Reserving up front avoids moving the
        // entries until the list outgrows kSnapshotReserve.
        std::lock_guard lock(ctx.store.snapsMu);
        ctx.store.snaps.reserve(kSnapshotReserve);
    }
    listModel(ctx, tab.list);
    QObject::connect(tab.snapshot, &QPushButton::clicked, tab.snapshot,
                     [&ctx] { buildAndStoreSnapshot(ctx); });
    // Snapshots and their exports wait for the first session, which brings a sample.
    QObject::connect(&ctx.shared, &SharedSettings::sessionStarted, tab.snapshot, [tab] {
        // Runs at each session start; after the first it changes nothing, since this tab does not
        // disable the buttons again when a session ends.
        tab.snapshot->setEnabled(true);
        for (QPushButton* b : tab.exports.formats) {
            b->setEnabled(true);
        }
    });
    attachExportButtons(ctx, tab.exports);
    pressOnWindowKeys(ctx.ui.window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), tab.snapshot);
    pressOnWindowKeys(ctx.ui.window, QKeySequence(Qt::CTRL | Qt::Key_E), tab.exports.selected);
    return {tab.page, SnapshotsTexts::tr("Snapshots")};
}

}  // namespace telvix::ui
