#include "ui/export/export_actions.h"

#include <QPushButton>
#include <mutex>
#include <optional>
#include <utility>

#include "snapshot/writers.h"
#include "ui/export/bulk_export_dialog.h"
#include "ui/export/export_flow.h"
#include "ui/snapshot_store.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

enum class Format { JSON, CSV, HTML };

// The selected store entry's time stamp; none when the selection names no entry.
std::optional<common::Timestamp> selectedTimestamp(SnapshotStore& store) {
    std::lock_guard lock(store.snapsMu);
    const long index = store.selectedSnapIndex;
    if (index < 0 || index >= static_cast<long>(store.snaps.size())) {
        return std::nullopt;
    }
    return store.snaps[static_cast<std::size_t>(index)].TS;
}

void exportStore(WindowContext& ctx, Format format, const QString& title) {
    QWidget* window = ctx.ui.window;
    std::vector<snapshot::Snapshot> data = snapshotsCopy(ctx);
    if (data.empty()) {
        showInformation(window, title, QStringLiteral("No snapshots to export."));
        return;
    }
    // The store may have grown since the copy, so the index is checked against the store.
    const std::optional<common::Timestamp> ts = selectedTimestamp(ctx.store);
    if (!ts) {
        showInformation(window, title, QStringLiteral("No snapshot selected."));
        return;
    }
    const QString stamp = QString::fromStdString(ts->fileNameForm());
    DocumentWriter write;
    QString name;
    switch (format) {
        case Format::JSON:
            name = QStringLiteral("telvix_snapshot_%1.json").arg(stamp);
            write = [data = std::move(data)](snapshot::ByteSink& out) {
                return snapshot::writeSnapshotsJSON(out, data);
            };
            break;
        case Format::CSV:
            name = QStringLiteral("telvix_snapshot_%1.csv").arg(stamp);
            write = [data = std::move(data)](snapshot::ByteSink& out) {
                return snapshot::writeSnapshotsCSV(out, data);
            };
            break;
        case Format::HTML: {
            snapshot::SharedText profileText;
            {
                std::lock_guard lock(ctx.profile.profileMu);
                profileText = ctx.profile.profileText;
            }
            name = QStringLiteral("telvix_snapshot_%1.html").arg(stamp);
            write = [data = std::move(data), profileText](snapshot::ByteSink& out) {
                return snapshot::writeSnapshotsHTML(out, data, profileText.view(),
                                                    common::Timestamp::now());
            };
            break;
        }
    }
    exportToChosenFile(window, title, name, std::move(write));
}

// title is the button's caption, which also titles its dialogs.
void attachExport(WindowContext& ctx, QPushButton* button, Format format, const QString& title) {
    QObject::connect(button, &QPushButton::clicked, button,
                     [&ctx, format, title] { exportStore(ctx, format, title); });
}

}  // namespace

void attachExportButtons(WindowContext& ctx) {
    attachExport(ctx, ctx.ui.exportJSONBtn, Format::JSON, QStringLiteral("Export JSON"));
    attachExport(ctx, ctx.ui.exportCSVBtn, Format::CSV, QStringLiteral("Export CSV"));
    attachExport(ctx, ctx.ui.exportHTMLBtn, Format::HTML, QStringLiteral("Export HTML"));
    QObject::connect(ctx.ui.bulkExportBtn, &QPushButton::clicked, ctx.ui.bulkExportBtn,
                     [&ctx] { ShowBulkExportDialog(ctx.ui.window, snapshotsCopy(ctx)); });
}

}  // namespace telvix::ui
