#pragma once

#include "app/settings.h"

class QWidget;

namespace telvix::app {

// Sets the window's controls to the settings, as the user would (their handlers run), and
// places the window within the available area of a screen. GUI thread, before the window shows.
void applySettings(QWidget& window, const Settings& settings);

// The settings as the window shows them now; what the window holds nothing for is kept from
// base. GUI thread.
Settings captureSettings(const QWidget& window, Settings base);

}  // namespace telvix::app
