#pragma once

#include <string>

namespace telvix::app {

// `telvix serve` runs as a program of its own beside the privileged helper, so the window never
// maps the network libraries only the server needs: <prefix>/libexec/telvix/telvix-serve for
// <prefix>/bin/telvix, and the same layout in the build tree.
std::string servePath();

// Replaces this process with the serve program, with the same arguments. Returns only when it
// cannot be started, with exit code 1 after saying why on standard error.
int execServe(int& argc, char** argv);

}  // namespace telvix::app
