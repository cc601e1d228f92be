#pragma once

#include <expected>
#include <functional>
#include <memory>

#include "common/error.h"
#include "sensors/temperatures.h"
#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// Opens a temperature source; called on the collector's thread each time the tab is shown.
using TemperatureSourceFactory =
    std::function<std::expected<std::unique_ptr<sensors::TemperatureSource>, common::Error>()>;

// The Sensors tab: a table of every temperature input and a two-minute graph of the hottest
// processor reading, refreshed every 2 s while the tab is shown; one line saying so when the
// machine has no sensors. Without a factory the readings come from libsensors.
Tab sensorsTab(WindowContext& ctx, TemperatureSourceFactory open = {});

}  // namespace telvix::ui
