#pragma once

namespace telvix::app {

// Creates the application, applies the theme, builds and shows the main window and runs the
// event loop; returns the event loop's exit code once the window is closed or Quit is pressed.
int Run(int argc, char** argv);

}  // namespace telvix::app
