/*
 * Parses the kernel's pressure stall files and turns their running totals into a stalled time per
 * second. The reader walks the table kPressureMetrics, whose neighbouring entries for the same
 * resource share one file and one parse. The baseline and each later reading go through the same
 * routine, which remembers every entry's last total and one common time. A rate therefore needs
 * two readings in a row that both found the line.
 */
#include "monitor/pressure.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "common/tokens.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

using common::nextLine;

std::string_view nextToken(std::string_view& line) {
    return common::nextToken(line, " ");
}

template <typename T>
bool parseNumber(std::string_view text, T& value) {
    // Requires the whole text to be used up, so "12x" is refused, as is an empty value.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// "some avg10=1.53 avg60=0.87 avg300=0.29 total=1034572" (Documentation/accounting/psi.rst);
// the kind first, then key=value fields, avg10 and total among them.
std::optional<PressureLine> parseFields(std::string_view fields) {
    std::optional<double> avg10;
    std::optional<std::uint64_t> total;
    for (auto field = nextToken(fields); !field.empty(); field = nextToken(fields)) {
        const auto equals = field.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const auto key = field.substr(0, equals);
        const auto value = field.substr(equals + 1);
        if (key == "avg10") {
            double share = 0;
            // from_chars also accepts "inf" and "nan" for a double, hence the check for a finite
            // value.
            if (!parseNumber(value, share) || !std::isfinite(share) || share < 0) {
                return std::nullopt;
            }
            avg10 = share;
        } else if (key == "total") {
            std::uint64_t us = 0;
            if (!parseNumber(value, us)) {
                return std::nullopt;
            }
            total = us;
        }
    }
    // Unknown keys such as avg60 are passed over, but a line lacking either of these two is no
    // reading.
    if (!avg10 || !total) {
        return std::nullopt;
    }
    return PressureLine{*avg10, *total};
}

}  // namespace

std::optional<Pressure> parsePressure(std::string_view text) {
    Pressure pressure;
    while (!text.empty()) {
        auto line = nextLine(text);
        const auto kind = nextToken(line);
        // An unknown kind is bound to some only because a reference must refer to something; the
        // test below skips that line before the slot is written. The first well-formed line of a
        // kind wins, while a malformed one leaves the slot free for a later line.
        auto& slot = kind == "some"   ? pressure.some
                     : kind == "full" ? pressure.full
                                      : pressure.some;
        if ((kind != "some" && kind != "full") || slot) {
            continue;
        }
        slot = parseFields(line);
    }
    if (!pressure.some && !pressure.full) {
        return std::nullopt;
    }
    return pressure;
}

PressureReader::PressureReader(std::filesystem::path procRoot) {
    std::string_view resource;
    for (const PressureMetrics& metrics : kPressureMetrics) {
        // Opens a new entry only where the resource changes, so entries of one resource must stand
        // together in the table. readValues detects the change in the same way, which keeps its
        // iterator in step with m_files.
        if (metrics.resource != resource) {
            resource = metrics.resource;
            m_files.emplace_back(procRoot / "pressure" / std::string(resource));
        }
    }
}

void PressureReader::baseline(Clock::time_point at) {
    // The values are thrown away; what counts is the totals and the time that readValues stores.
    MetricValues ignored;
    readValues(ignored, at);
}

void PressureReader::read(MetricValues& values, Devices&, Clock::time_point at) {
    readValues(values, at);
}

void PressureReader::readValues(MetricValues& values, Clock::time_point at) {
    const double seconds = std::chrono::duration<double>(at - m_lastAt).count();
    std::optional<Pressure> file;
    std::string_view fileResource;
    auto next = m_files.begin();
    for (std::size_t i = 0; i < kPressureMetrics.size(); ++i) {
        const PressureMetrics& metrics = kPressureMetrics[i];
        if (metrics.resource != fileResource) {
            fileResource = metrics.resource;
            const auto text = (next++)->read();
            file = text ? parsePressure(*text) : std::nullopt;
        }
        const std::optional<PressureLine> line = !file                    ? std::nullopt
                                                 : metrics.kind == "full" ? file->full
                                                                          : file->some;
        auto& last = m_lastUs[i];
        if (!line) {
            // The time below moves on even when a line is missing. Keeping the old total would
            // later divide the growth of several periods by the length of one.
            last.reset();
            continue;
        }
        values[metrics.share] = line->avg10;
        values[metrics.stalled] = static_cast<double>(line->totalUs) / 1e6;
        // A total below the last one comes from nothing real; no rate for that span.
        if (last && line->totalUs >= *last && seconds > 0) {
            // Microseconds to seconds, then per second elapsed: a total going from 1000000 to
            // 1500000 in 2 s gives 0.5 / 2 = 0.25.
            values[metrics.stall] = static_cast<double>(line->totalUs - *last) / 1e6 / seconds;
        }
        // Stored even when the total fell, so the next reading is measured from the new level.
        last = line->totalUs;
    }
    // Set after the loop, since all entries of a reading share the same span.
    m_lastAt = at;
}

}  // namespace telvix::monitor
