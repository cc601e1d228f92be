#pragma once

#include <QSize>

class QApplication;
class QWidget;

namespace telvix::ui {

// The window opens at kWindowSize where its screen's available area allows, and never larger;
// every tab stays usable down to kMinimumWindowSize, as the pages scroll.
inline constexpr QSize kWindowSize{820, 860};
inline constexpr QSize kMinimumWindowSize{640, 480};

// Creates the main window with every control, its shared state and handlers, and starts the
// refresh loop; sized and filled, not shown. The caller owns the window, which must be
// destroyed before the application. GUI thread only.
QWidget* Build(QApplication& app);

}  // namespace telvix::ui
