#pragma once

#include <string>

#include "alerts/rules.h"

class QWidget;

namespace telvix::ui {

struct WindowContext;

// The names of a rule's controls on the Settings tab: its check box, its threshold and its
// duration in seconds ("cpuBusyAlertCheck", "cpuBusyAlertThreshold", "cpuBusyAlertSeconds").
std::string alertControlName(alerts::RuleId rule, const char* control);

// The Alerts part of the Settings tab: each rule on or off, its threshold and how long the value
// must hold. A change applies to the next sample. GUI thread, once.
QWidget* alertSettings(WindowContext& ctx);

}  // namespace telvix::ui
