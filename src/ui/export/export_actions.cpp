/*
 * Connects the main window's export buttons to the export flow. A click on a format button copies
 * the snapshots, takes the selected entry's time stamp for the file name and, for formats that
 * want it, the profile text, then opens the save dialog with a writer that owns these copies. The
 * remaining button opens the bulk dialog on a copy of its own.
 */
#include "ui/export/export_actions.h"

#include <QCoreApplication>
#include <QPushButton>
#include <mutex>
#include <optional>
#include <utility>

#include "output/file_sink.h"
#include "ui/export/bulk_export_dialog.h"
#include "ui/export/export_flow.h"
#include "ui/export/export_formats.h"
#include "ui/snapshot_store.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// The selected store entry's time stamp; none when the selection names no entry.
std::optional<common::Timestamp> selectedTimestamp(SnapshotStore& store) {
    // One lock covers the index, the size check and the copy of the stamp, so the entry cannot go
    // away in between.
    std::lock_guard lock(store.snapsMu);
    const long index = store.selectedSnapIndex;
    if (index < 0 || index >= static_cast<long>(store.snaps.size())) {
        return std::nullopt;
    }
    return store.snaps[static_cast<std::size_t>(index)].TS;
}

// The button's caption also titles its dialogs.
void exportStore(WindowContext& ctx, const ExportFormat& format) {
    QWidget* window = ctx.ui.window;
    const QString title = format.label();
    // Everything copied here is exported, not just the selected entry, which only lends its time
    // stamp to the file name. Without a valid selection nothing is exported.
    std::vector<snapshot::Snapshot> data = snapshotsCopy(ctx);
    if (data.empty()) {
        showInformation(window, title,
                        QCoreApplication::translate("Export", "No snapshots to export."));
        return;
    }
    // The store may have grown since the copy, so the index is checked against the store.
    const std::optional<common::Timestamp> ts = selectedTimestamp(ctx.store);
    if (!ts) {
        showInformation(window, title,
                        QCoreApplication::translate("Export", "No snapshot selected."));
        return;
    }
    snapshot::SharedText profileText;
    // The lock ends with this block, before any dialog opens. Other formats pass on an empty text.
    if (format.takesProfileText) {
        std::lock_guard lock(ctx.profile.profileMu);
        profileText = ctx.profile.profileText;
    }
    exportToChosenFile(window, title, format.fileName("telvix_snapshot_", ts->fileNameForm()),
                       format.writer(ExportOrigin::MainWindow, std::move(data), profileText));
}

}  // namespace

void attachExportButtons(WindowContext& ctx, const ExportButtons& buttons) {
    output::ignoreBrokenPipes();
    for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
        const ExportFormat& format = kExportFormats[i];
        // Button i gets format i, so both arrays must keep the same order. ctx is captured by
        // reference and must outlive the buttons' clicks.
        QObject::connect(buttons.formats[i], &QPushButton::clicked, buttons.formats[i],
                         [&ctx, &format] { exportStore(ctx, format); });
    }
    QObject::connect(buttons.selected, &QPushButton::clicked, buttons.selected,
                     [&ctx] { ShowBulkExportDialog(ctx.ui.window, snapshotsCopy(ctx)); });
}

}  // namespace telvix::ui
