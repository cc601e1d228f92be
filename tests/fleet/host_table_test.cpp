#include "fleet/host_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace telvix::fleet {
namespace {

using namespace std::chrono_literals;

Series one(const char* instance, double value, double t = 1000) {
    return {{"telvix", instance}, {{t, value}}};
}

std::vector<std::string> instances(const HostTable& table) {
    std::vector<std::string> out;
    for (const HostRow& row : table.rows()) {
        out.push_back(row.key.instance);
    }
    return out;
}

// Three hosts: host10 and host2 up, host9 down (its disk rate still from before).
CurrentAnswers threeHosts() {
    CurrentAnswers answers;
    answers.at = 1000;
    answers.up = {one("host10", 1), one("host9", 0), one("host2", 1)};
    answers.measures[0] = {one("host10", 75), one("host2", 5)};             // CPU
    answers.measures[1] = {one("host10", 20), one("host2", 90)};            // memory
    answers.measures[3] = {one("host9", 4096)};                             // disk
    answers.measures[4] = {one("host10", 51), one("host2", std::nan(""))};  // temperature
    return answers;
}

TEST(HostTable, ListsTheHostsOfUpWithTheirStateAndReadings) {
    HostTable table;
    table.setCurrent(threeHosts());
    EXPECT_EQ(instances(table), (std::vector<std::string>{"host2", "host9", "host10"}));
    const HostRow& host2 = table.rows()[0];
    EXPECT_EQ(host2.state, HostState::Up);
    EXPECT_EQ(host2.now[0], 5);
    EXPECT_EQ(host2.now[1], 90);
    EXPECT_FALSE(host2.now[2]);  // no network answer
    EXPECT_FALSE(host2.now[4]);  // NaN is no reading
    EXPECT_EQ(table.rows()[1].state, HostState::Down);
    EXPECT_FALSE(table.rows()[1].now[3]);  // a down host has no readings now
    EXPECT_EQ(table.currentAt(), 1000);

    // A host gone from up is gone from the table.
    CurrentAnswers later = threeHosts();
    later.up.pop_back();
    later.up.push_back(one("host10", 1));  // listed twice: shown once
    table.setCurrent(later);
    EXPECT_EQ(instances(table), (std::vector<std::string>{"host9", "host10"}));
}

TEST(HostTable, SortsByEachColumnWithMissingValuesLastEitherWay) {
    HostTable table;
    table.setCurrent(threeHosts());
    const struct {
        Column column;
        bool descending;
        std::vector<std::string> order;
    } cases[] = {
        {Column::Host, false, {"host2", "host9", "host10"}},
        {Column::Host, true, {"host10", "host9", "host2"}},
        {Column::State, false, {"host9", "host2", "host10"}},  // down first, then by name
        {Column::State, true, {"host2", "host10", "host9"}},
        {Column::Cpu, false, {"host2", "host10", "host9"}},
        {Column::Cpu, true, {"host10", "host2", "host9"}},
        {Column::Memory, true, {"host2", "host10", "host9"}},
        {Column::Network, true, {"host2", "host9", "host10"}},  // none has one: by name
        {Column::Temperature, false, {"host10", "host2", "host9"}},
    };
    for (const auto& c : cases) {
        table.sortBy(c.column, c.descending);
        EXPECT_EQ(instances(table), c.order)
            << static_cast<int>(c.column) << (c.descending ? " descending" : " ascending");
    }
    // A new answer keeps the order chosen.
    table.setCurrent(threeHosts());
    EXPECT_EQ(instances(table), (std::vector<std::string>{"host10", "host2", "host9"}));
}

TEST(HostTable, TheLastHourIsOneValuePerStepWithGapsWhereNoneCame) {
    HostTable table;
    table.setCurrent(threeHosts());
    LastHourAnswers hour;
    hour.from = 0;
    hour.to = 3600;
    hour.step = 60s;
    hour.up = {{{"telvix", "host9"}, {{0, 1}, {60, 1}, {3540, 0}, {3600, 0}}}};
    hour.measures[0] = {{{"telvix", "host2"}, {{1800, 40}, {9999, 1}}},
                        {{"telvix", "not listed"}, {{0, 1}}}};
    table.setLastHour(hour);

    const HostRow& host2 = table.rows()[0];
    ASSERT_EQ(host2.lastHour[1].size(), 61u);
    EXPECT_EQ(host2.lastHour[1][30], 40);
    EXPECT_TRUE(std::isnan(host2.lastHour[1][29]));
    EXPECT_TRUE(std::isnan(host2.lastHour[1][60]));  // a point past the range is dropped
    ASSERT_EQ(host2.lastHour[0].size(), 61u);        // no up for it: all gaps
    EXPECT_TRUE(std::isnan(host2.lastHour[0][0]));

    const HostRow& host9 = table.rows()[1];
    EXPECT_EQ(host9.lastHour[0][1], 1);
    EXPECT_EQ(host9.lastHour[0][60], 0);
    EXPECT_TRUE(table.rows()[2].lastHour[0].empty());  // host10: no range at all

    // The next answer replaces the lines: host2 is in none of its series any more.
    hour.measures[0] = {};
    table.setLastHour(hour);
    EXPECT_TRUE(table.rows()[0].lastHour[1].empty());
}

TEST(HostTable, NaturalOrder) {
    EXPECT_TRUE(naturalLess("host9", "host10"));
    EXPECT_FALSE(naturalLess("host10", "host9"));
    EXPECT_TRUE(naturalLess("10.0.0.2:9420", "10.0.0.10:9420"));
    EXPECT_TRUE(naturalLess("a", "b"));
    EXPECT_TRUE(naturalLess("a", "a1"));
    EXPECT_FALSE(naturalLess("a1", "a1"));
    EXPECT_TRUE(naturalLess("a01", "a1") != naturalLess("a1", "a01"));
}

}  // namespace
}  // namespace telvix::fleet
