#pragma once

namespace telvix::app {

// What the command line asks of the window.
struct WindowOptions {
    bool startMonitoring = false;  // --start: start monitoring as soon as the window shows
};

}  // namespace telvix::app
