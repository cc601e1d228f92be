#pragma once

#include <array>

#include "ui/export/export_formats.h"

class QPushButton;

namespace telvix::ui {

struct WindowContext;

struct ExportButtons {
    std::array<QPushButton*, kExportFormats.size()> formats;  // in the order of kExportFormats
    QPushButton* selected;                                    // Export Selected...
};

// Wires Export JSON, Export CSV, Export HTML and Export Selected..., and makes a pipe that
// closes under an export a write error rather than the end of the program. GUI thread, once.
void attachExportButtons(WindowContext& ctx, const ExportButtons& buttons);

}  // namespace telvix::ui
