#pragma once

#include <QString>
#include <span>

#include "monitor/registry.h"

namespace telvix::ui {

// A registered value's label in the window's language; the registry's English where the
// catalogue has none.
QString metricLabel(monitor::Metric metric);

// The registry's labels as the catalogue lists them, in English.
std::span<const char* const> translatableMetricLabels();

}  // namespace telvix::ui
