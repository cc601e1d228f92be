#pragma once

#include <QString>
#include <array>
#include <vector>

#include "output/file_sink.h"
#include "snapshot/snapshot.h"

namespace telvix::ui {

// Where an export starts: the main window's buttons write the report with the current profile
// text, the bulk dialog's the report with each snapshot's own profile; JSON and CSV are alike.
enum class ExportOrigin { MainWindow, BulkDialog };

// One file format, as both the main window and the bulk dialog offer it.
struct ExportFormat {
    const char* extension;  // of the proposed file name, lower case
    const char* caption;    // "Export JSON": the buttons' label in English
    bool takesProfileText;  // the main window copies the current profile text at the click
    // The document of data, written when the user has chosen the file; profileText is used only
    // where takesProfileText holds.
    output::DocumentWriter (*writer)(ExportOrigin origin, std::vector<snapshot::Snapshot> data,
                                     snapshot::SharedText profileText);

    // The file name proposed, the same in every language.
    QString fileName(const char* prefix, const std::string& stamp) const;
    // The caption in the window's language.
    QString label() const;
};

extern const std::array<ExportFormat, 3> kExportFormats;

}  // namespace telvix::ui
