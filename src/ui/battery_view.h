#pragma once

#include <QString>
#include <QStringList>

#include "monitor/stats.h"

class QWidget;

namespace telvix::ui {

struct WindowContext;

// The batteries together as the header shows them, longest first: "Battery 81%, 4:30 left",
// "81%, 4:30 left", "81%"; none without a battery.
QStringList batteryBadgeForms(const monitor::Stats& sample);

// One line per battery as the Overview lists them: "BAT0: 81%, discharging, 9.0 W, 4:30 left,
// health 87.7%"; empty without a battery.
QString batteryLines(const monitor::Stats& sample);

// Puts the batteries' charge and time left beside the snapshot count from the first sample
// with a battery on; a machine without one shows nothing there. GUI thread, once, before the
// window shows; header is the header's widget, which holds snapCount.
void attachBatteryBadge(WindowContext& ctx, QWidget* header);

}  // namespace telvix::ui
