#pragma once

#include "app/window_options.h"

namespace telvix::app {

// Creates the application, applies the theme, builds and shows the main window and runs the
// event loop; returns the event loop's exit code once the window is closed or Quit is pressed.
// Without a display, says so in one line on standard error and returns 1.
int Run(int& argc, char** argv, const WindowOptions& options);

}  // namespace telvix::app
