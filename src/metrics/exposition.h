#pragma once

#include <string>
#include <string_view>

#include "metrics/readings.h"

// Readings as the text a Prometheus server scrapes. Pure functions; any thread.
namespace telvix::metrics {

enum class Format {
    Text,         // the text exposition format, version 0.0.4
    OpenMetrics,  // OpenMetrics 1.0.0
};

// The format an Accept header asks for: OpenMetrics when it weighs application/openmetrics-text
// above text/plain, the text format otherwise (also for an empty or malformed header).
Format negotiateFormat(std::string_view accept);

// The Content-Type of a scrape in format.
std::string_view contentType(Format format);

// Appends the scrape of readings to out: each metric's # HELP and # TYPE (and # UNIT in
// OpenMetrics) before its samples, metrics in a fixed order, samples in the readings' order.
void appendExposition(std::string& out, const Readings& readings, Format format);

// A label value with backslash, double quote and line feed escaped, and each byte that is not
// part of valid UTF-8 replaced by U+FFFD.
void appendLabelValue(std::string& out, std::string_view value);

}  // namespace telvix::metrics
