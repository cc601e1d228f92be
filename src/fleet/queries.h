#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "fleet/answer.h"

namespace telvix::fleet {

// What the fleet view asks of every host, on the metric names `telvix serve` exports.
enum class Measure {
    Cpu,          // busy, percent
    Memory,       // in use, percent of the total
    Network,      // bytes per second received and sent, loopback left out
    Disk,         // bytes per second read and written
    Temperature,  // the hottest sensor, °C
    Received,
    Sent,
    Read,
    Written,
};

// Which hosts the view lists: those of one job, by its `up`, or (no job) every host that has
// exported telvix_build_info within the last day, so one that stopped is still listed as down.
struct HostSelection {
    std::string job;
};

// A PromQL string literal holding text.
std::string promqlString(std::string_view text);

// `up` of every listed host: 1 while Prometheus scrapes it, 0 once a scrape failed.
std::string upQuery(const HostSelection& hosts);

// The measure of every host (or only of host when given), one series per host labelled job and
// instance. Rates are taken over rateWindow.
std::string measureQuery(Measure measure, const HostSelection& hosts,
                         std::chrono::seconds rateWindow, const HostKey* host = nullptr);

// The server's API addresses under base (as serverBase makes it). Times in seconds since the
// epoch; the text is percent-encoded here.
std::string instantQueryUrl(std::string_view base, std::string_view promql, double time);
std::string rangeQueryUrl(std::string_view base, std::string_view promql, double start, double end,
                          std::chrono::seconds step);
std::string activeTargetsUrl(std::string_view base);

}  // namespace telvix::fleet
