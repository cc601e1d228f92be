/*
 * Pins the exact text of the PromQL queries and Prometheus HTTP API addresses that the fleet code
 * builds, and the way a typed server address becomes a base or a reason for refusal. Whole strings
 * are compared, so a change of spacing, label order or number format fails here even where
 * Prometheus would read both forms alike. The tests share no state and can run in any order.
 */
#include "fleet/queries.h"

#include <gtest/gtest.h>

#include "fleet/server_url.h"

namespace telvix::fleet {
namespace {

using namespace std::chrono_literals;

TEST(FleetQueries, HostsAreThoseOfAJobOrThoseThatExportedBuildInfo) {
    // With no job chosen, "and on" keeps the up series whose job and instance also exported build
    // info within the last day. A host that has just gone down is therefore still listed, with the
    // value 0.
    EXPECT_EQ(upQuery({}), "up and on (job, instance) last_over_time(telvix_build_info[1d])");
    // A chosen job replaces the build info condition, and the quotes in its name are escaped so
    // that they don't end the label value.
    EXPECT_EQ(upQuery({"node \"a\""}), R"(up{job="node \"a\""})");
}

TEST(FleetQueries, EachMeasureIsOneSeriesPerHost) {
    // A gauge is read as it stands, so the 120s window does not appear in the query.
    EXPECT_EQ(measureQuery(Measure::Cpu, {}, 120s),
              "100 * max by (job, instance) (telvix_cpu_busy_ratio{})");
    // Both sides are reduced to job and instance before the division, because PromQL divides only
    // series whose labels match.
    EXPECT_EQ(measureQuery(Measure::Memory, {"telvix"}, 120s),
              R"(100 * max by (job, instance) (telvix_memory_used_bytes{job="telvix"}) / )"
              R"(max by (job, instance) (telvix_memory_total_bytes{job="telvix"}))");
    // These are counters, so the window becomes the range of rate(). Loopback is left out of both
    // directions.
    EXPECT_EQ(
        measureQuery(Measure::Network, {}, 120s),
        R"(sum by (job, instance) (rate(telvix_network_receive_bytes_total{device!="lo"}[120s])))"
        R"( + sum by (job, instance) )"
        R"((rate(telvix_network_transmit_bytes_total{device!="lo"}[120s])))");
    EXPECT_EQ(measureQuery(Measure::Disk, {}, 300s),
              R"(sum by (job, instance) (rate(telvix_disk_read_bytes_total{}[300s])))"
              R"( + sum by (job, instance) (rate(telvix_disk_written_bytes_total{}[300s])))");
    EXPECT_EQ(measureQuery(Measure::Temperature, {}, 120s),
              "max by (job, instance) (telvix_temperature_celsius{})");
}

TEST(FleetQueries, OneHostIsPickedByJobAndInstanceWithTheTextEscaped) {
    // Unescaped, the job holds one backslash and the instance two quotes; the query below must
    // show each with a backslash before it.
    const HostKey host{"tel\\vix", "web\"1\":9420"};
    // The host's own labels take the place of the job list, and the device matcher still follows
    // them.
    EXPECT_EQ(measureQuery(Measure::Received, {"ignored for one host"}, 300s, &host),
              R"(sum by (job, instance) (rate(telvix_network_receive_bytes_total{job="tel\\vix", )"
              R"(instance="web\"1\":9420", device!="lo"}[300s])))");
}

TEST(FleetQueries, AddressesArePercentEncoded) {
    // A space must become %20 and a slash %2F, and the time keeps three decimals: .25 is written
    // as .250.
    EXPECT_EQ(instantQueryUrl("http://p:9090", "up{job=\"a b\"} / 1", 1767000000.25),
              "http://p:9090/api/v1/query?query=up%7Bjob%3D%22a%20b%22%7D%20%2F%201"
              "&time=1767000000.250");
    // The path of the base stays in front of /api, and the step is a bare number of seconds.
    EXPECT_EQ(rangeQueryUrl("https://p/prom", "up", 10, 3610, 30s),
              "https://p/prom/api/v1/query_range?query=up&start=10.000&end=3610.000&step=30");
    EXPECT_EQ(activeTargetsUrl("http://p:9090"), "http://p:9090/api/v1/targets?state=active");
}

TEST(ServerBase, WhatTheUserTyped) {
    // Accepted input loses outer blanks and a trailing slash, gets http when it has no scheme, and
    // has its scheme put in lower case. Ports 0 and 65536 lie just outside the valid range.
    const struct {
        const char* typed;
        std::expected<std::string, UrlProblem> base;
    } cases[] = {
        {"http://127.0.0.1:9090", "http://127.0.0.1:9090"},
        {"  prometheus:9090/ ", "http://prometheus:9090"},
        {"HTTPS://p.example.net/prom/", "https://p.example.net/prom"},
        {"http://[::1]:9090", "http://[::1]:9090"},
        {"http://user:secret@p:9090", "http://user:secret@p:9090"},
        {"", std::unexpected(UrlProblem::Empty)},
        {"   ", std::unexpected(UrlProblem::Empty)},
        {"ftp://p:21", std::unexpected(UrlProblem::Scheme)},
        {"http://", std::unexpected(UrlProblem::NoHost)},
        {"http://:9090", std::unexpected(UrlProblem::NoHost)},
        {"http://[::1", std::unexpected(UrlProblem::NoHost)},
        {"http://p:90x", std::unexpected(UrlProblem::BadPort)},
        {"http://p:0", std::unexpected(UrlProblem::BadPort)},
        {"http://p:65536", std::unexpected(UrlProblem::BadPort)},
        {"http://p:", std::unexpected(UrlProblem::BadPort)},
        {"http://p q:9090", std::unexpected(UrlProblem::BadCharacter)},
        {"http://p:9090/?x=1", std::unexpected(UrlProblem::BadCharacter)},
        {"http://p:9090/#top", std::unexpected(UrlProblem::BadCharacter)},
    };
    for (const auto& c : cases) {
        // The typed text is printed in quotes on failure, which tells the empty row from the blank
        // one.
        EXPECT_EQ(serverBase(c.typed), c.base) << '"' << c.typed << '"';
    }
}

}  // namespace
}  // namespace telvix::fleet
