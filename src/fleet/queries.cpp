/*
 * Builds PromQL expressions as text and the HTTP API addresses that carry them; it sends nothing
 * and keeps no state. A query grows from the inside out: matchers writes the label list, selector
 * attaches it to a metric name, and rateOf and perHost wrap that so one series per job and
 * instance is left. The query functions return plain PromQL, which the URL functions
 * percent-encode, so a caller must not encode it beforehand.
 */
#include "fleet/queries.h"

#include "common/number_format.h"

namespace telvix::fleet {
namespace {

// Label matchers for the selectors of one query: the job when one is chosen, the host when
// one is asked for.
std::string matchers(const HostSelection& hosts, const HostKey* host) {
    std::string out;
    const auto add = [&out](std::string_view label, std::string_view value) {
        out += out.empty() ? "" : ", ";
        out += label;
        out += '=';
        out += promqlString(value);
    };
    // A given host wins over hosts.job, and its job and instance go in together, as the same
    // instance may occur under two jobs. With neither, the text stays empty and the selector
    // matches every series of its metric.
    if (host) {
        add("job", host->job);
        add("instance", host->instance);
    } else if (!hosts.job.empty()) {
        add("job", hosts.job);
    }
    return out;
}

std::string selector(std::string_view metric, const std::string& labels,
                     std::string_view extra = {}) {
    std::string out(metric);
    out += '{';
    out += labels;
    // The comma goes in only between two non-empty parts: empty labels with device!="lo" give
    // metric{device!="lo"}, not a list with a leading comma.
    if (!extra.empty()) {
        out += labels.empty() ? "" : ", ";
        out += extra;
    }
    out += '}';
    return out;
}

// Grouping drops every label but job and instance, which lets the arithmetic in measureQuery pair
// the two sides host by host.
std::string perHost(std::string_view aggregation, const std::string& inner) {
    return std::string(aggregation) + " by (job, instance) (" + inner + ")";
}

// The rate is taken per series before the sum, so a counter that restarts at 0 is corrected on its
// own; summing first would hide the reset from rate. A window of one minute is written [60s].
std::string rateOf(std::string_view counter, const std::string& labels, std::string_view extra,
                   std::chrono::seconds window) {
    return perHost("sum", "rate(" + selector(counter, labels, extra) + "[" +
                              std::to_string(window.count()) + "s])");
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Unsigned, because a negative char shifted right would index outside kHex. Bytes of a
        // UTF-8 sequence are each encoded separately.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            // Everything outside the unreserved set is escaped, operators included: a bare + in a
            // query string can be read as a space, so " + " goes out as %20%2B%20.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
}

std::string seconds(double t) {
    return common::formatFixed(t, 3);
}

}  // namespace

std::string promqlString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Quotes and backslashes are escaped so the text cannot end its literal early: a"b becomes
        // "a\"b".
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string upQuery(const HostSelection& hosts) {
    if (!hosts.job.empty()) {
        return selector("up", matchers(hosts, nullptr));
    }
    // `and` keeps the samples of its left side, so the result is the value of up itself; the right
    // side only decides which hosts remain.
    return "up and on (job, instance) last_over_time(telvix_build_info[1d])";
}

std::string measureQuery(Measure measure, const HostSelection& hosts,
                         std::chrono::seconds rateWindow, const HostKey* host) {
    const std::string labels = matchers(hosts, host);
    switch (measure) {
        case Measure::Cpu:
            return "100 * " + perHost("max", selector("telvix_cpu_busy_ratio", labels));
        case Measure::Memory:
            // PromQL reads this left to right as (100 * used) / total: 4 GiB used of 16 GiB gives
            // 25.
            return "100 * " + perHost("max", selector("telvix_memory_used_bytes", labels)) + " / " +
                   perHost("max", selector("telvix_memory_total_bytes", labels));
        // Each direction summed first: the rates of one device's two counters carry the same
        // labels once the names are gone.
        case Measure::Network:
            // The addition yields a series only for hosts found on both sides, so a host with just
            // one of the two counters is absent from the result.
            return measureQuery(Measure::Received, hosts, rateWindow, host) + " + " +
                   measureQuery(Measure::Sent, hosts, rateWindow, host);
        case Measure::Disk:
            return measureQuery(Measure::Read, hosts, rateWindow, host) + " + " +
                   measureQuery(Measure::Written, hosts, rateWindow, host);
        case Measure::Temperature:
            return perHost("max", selector("telvix_temperature_celsius", labels));
        case Measure::Received:
            return rateOf("telvix_network_receive_bytes_total", labels, "device!=\"lo\"",
                          rateWindow);
        case Measure::Sent:
            return rateOf("telvix_network_transmit_bytes_total", labels, "device!=\"lo\"",
                          rateWindow);
        case Measure::Read:
            return rateOf("telvix_disk_read_bytes_total", labels, {}, rateWindow);
        case Measure::Written:
            return rateOf("telvix_disk_written_bytes_total", labels, {}, rateWindow);
    }
    // Reached only by a value that is not one of the enumerators; the query is then empty.
    return {};
}

std::string instantQueryUrl(std::string_view base, std::string_view promql, double time) {
    std::string url(base);
    url += "/api/v1/query?query=";
    appendEncoded(url, promql);
    url += "&time=" + seconds(time);
    return url;
}

std::string rangeQueryUrl(std::string_view base, std::string_view promql, double start, double end,
                          std::chrono::seconds step) {
    std::string url(base);
    url += "/api/v1/query_range?query=";
    appendEncoded(url, promql);
    url += "&start=" + seconds(start) + "&end=" + seconds(end) +
           "&step=" + std::to_string(step.count());
    return url;
}

std::string activeTargetsUrl(std::string_view base) {
    return std::string(base) + "/api/v1/targets?state=active";
}

}  // namespace telvix::fleet
