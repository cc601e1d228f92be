#pragma once

namespace telvix::app {

// `telvix serve`: reads its options and serves until stopped. argv is the whole command line,
// the command at argv[1]. Returns the process's exit code: 0 done, 1 failed, 2 wrong usage.
int serveCommandLine(int& argc, char** argv);

}  // namespace telvix::app
