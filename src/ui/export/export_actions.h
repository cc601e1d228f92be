#pragma once

namespace telvix::ui {

struct WindowContext;

// Wires Export JSON, Export CSV, Export HTML and Export Selected..., and makes a pipe that
// closes under an export a write error rather than the end of the program. GUI thread, once.
void attachExportButtons(WindowContext& ctx);

}  // namespace telvix::ui
