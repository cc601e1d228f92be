#pragma once

class QApplication;
class QWidget;

namespace telvix::ui {

// Creates the main window with every control, its shared state and handlers, and starts the
// refresh loop; sized 820 by 860 and filled, not shown. The caller owns the window, which must
// be destroyed before the application. GUI thread only.
QWidget* Build(QApplication& app);

}  // namespace telvix::ui
