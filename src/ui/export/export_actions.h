#pragma once

namespace telvix::ui {

struct WindowContext;

// Wires Export JSON, Export CSV, Export HTML and Export Selected... GUI thread, once.
void attachExportButtons(WindowContext& ctx);

}  // namespace telvix::ui
