#pragma once

#include <QString>
#include <chrono>

#include "alerts/engine.h"

namespace telvix::ui {

// A rule's name in the window's language: in the notification, the log and the Settings tab.
QString ruleName(alerts::RuleId rule);

// "CPU busy: 95.3 % for 2 min (threshold 90 %)" in the window's language; numbers keep their
// full stop whatever the locale.
QString alertMessage(const alerts::Alert& alert, std::chrono::seconds duration);

}  // namespace telvix::ui
