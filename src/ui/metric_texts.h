#pragma once

#include <QString>
#include <span>

#include "monitor/registry.h"

namespace telvix::ui {

// A registered value's label in the window's language; the registry's English where the
// catalogue has none.
QString metricLabel(monitor::Metric metric);

// A History graph's title in the window's language.
QString graphTitle(const monitor::GraphDef& graph);

// The registry's labels and graph titles as the catalogue lists them, in English.
std::span<const char* const> translatableMetricLabels();

}  // namespace telvix::ui
