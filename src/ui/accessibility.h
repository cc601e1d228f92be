#pragma once

namespace telvix::ui {

struct Controls;

// Names the controls that show no text of their own (bars, graphs, the lamp, entries, lists),
// so screen readers can announce every control of the window. GUI thread.
void nameControlsForAssistiveTools(Controls& ui);

}  // namespace telvix::ui
