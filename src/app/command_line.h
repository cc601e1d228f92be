#pragma once

#include "app/window_options.h"

namespace telvix::app {

// Opens the window and runs its event loop; returns the exit code.
using WindowMain = int (*)(int& argc, char** argv, const WindowOptions& options);

// Runs `serve`, given the whole command line; returns the exit code.
using ServeMain = int (*)(int& argc, char** argv);

// Does what the command line asks: prints the help or the version, runs a headless command
// (profile, snapshot, serve: no display needed) or opens the window through runWindow; serve
// goes through runServe. Returns the process's exit code: 0 done, 1 failed, 2 wrong usage.
int runCommandLine(int& argc, char** argv, WindowMain runWindow, ServeMain runServe);

}  // namespace telvix::app
