/*
 * Defines the export formats as a table pairing an extension and a caption with a function that
 * builds a document writer. Building one writes nothing: it packs the data into a callable, which
 * the export flow runs later with a sink to write to.
 */
#include "ui/export/export_formats.h"

#include <QCoreApplication>
#include <utility>

#include "common/timestamp.h"
#include "snapshot/writers.h"

namespace telvix::ui {
namespace {

output::DocumentWriter jsonWriter(ExportOrigin, std::vector<snapshot::Snapshot> data,
                                  snapshot::SharedText) {
    // The closure owns its snapshots, so it can run after the click handler has returned, on the
    // export's thread, without locking the store.
    return [data = std::move(data)](snapshot::ByteSink& out) {
        return snapshot::writeSnapshotsJSON(out, data);
    };
}

output::DocumentWriter csvWriter(ExportOrigin, std::vector<snapshot::Snapshot> data,
                                 snapshot::SharedText) {
    return [data = std::move(data)](snapshot::ByteSink& out) {
        return snapshot::writeSnapshotsCSV(out, data);
    };
}

// Both reports carry the time they are written, not the time of the click.
output::DocumentWriter htmlWriter(ExportOrigin origin, std::vector<snapshot::Snapshot> data,
                                  snapshot::SharedText profileText) {
    // The bulk report is written without profileText, which is dropped here.
    if (origin == ExportOrigin::BulkDialog) {
        return [data = std::move(data)](snapshot::ByteSink& out) {
            return snapshot::writeBulkHTML(out, data, common::Timestamp::now());
        };
    }
    // Holding profileText in the closure keeps the text behind view() alive while the report is
    // written.
    return [data = std::move(data), profileText = std::move(profileText)](snapshot::ByteSink& out) {
        return snapshot::writeSnapshotsHTML(out, data, profileText.view(),
                                            common::Timestamp::now());
    };
}

}  // namespace

QString ExportFormat::fileName(const char* prefix, const std::string& stamp) const {
    // Prefix "telvix_snapshot_", stamp S and extension "json" give "telvix_snapshot_S.json".
    return QStringLiteral("%1%2.%3").arg(QString::fromLatin1(prefix), QString::fromStdString(stamp),
                                         QString::fromLatin1(extension));
}

QString ExportFormat::label() const {
    // Looked up at each call; the "Export" context must match the one the captions are marked with
    // in the table below.
    return QCoreApplication::translate("Export", caption);
}

// The order is relied upon: the main window's buttons are matched to these entries by position,
// and the bulk dialog adds its buttons in this order.
const std::array<ExportFormat, 3> kExportFormats = {{
    {"json", QT_TRANSLATE_NOOP("Export", "Export JSON"), false, &jsonWriter},
    {"csv", QT_TRANSLATE_NOOP("Export", "Export CSV"), false, &csvWriter},
    {"html", QT_TRANSLATE_NOOP("Export", "Export HTML"), true, &htmlWriter},
}};

}  // namespace telvix::ui
