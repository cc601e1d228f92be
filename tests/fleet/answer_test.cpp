/*
 * Feeds Prometheus answers, from fixture files and from text built here, to the parsers for
 * queries, targets and durations, and tests the JSON cursor directly. A parser returns either its
 * values or an error with a fault and a detail, so the tests assert which of the two came before
 * they look inside. The faults separate broken JSON, JSON of the wrong shape, an error reported by
 * Prometheus and an answer over the limits.
 */
#include "fleet/answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "fleet/json_cursor.h"

namespace telvix::fleet {
namespace {

// A file that cannot be opened gives an empty string rather than an error here. The parser then
// answers NotJson, so a wrong fixture path shows up as a failed parse.
std::string fixture(const char* name) {
    std::ifstream in(std::string(TELVIX_FIXTURES) + "/fleet/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PrometheusAnswer, AVectorKeepsEachHostsLabelsAndValue) {
    const auto series = parseQueryAnswer(fixture("vector.json"));
    ASSERT_TRUE(series) << series.error().detail;
    ASSERT_EQ(series->size(), 3u);
    // The key holds the job first, then the instance.
    EXPECT_EQ((*series)[0].host, (HostKey{"telvix", "web1:9420"}));
    ASSERT_EQ((*series)[0].points.size(), 1u);
    // The time is in seconds and keeps its fraction.
    EXPECT_DOUBLE_EQ((*series)[0].points[0].t, 1767000000.5);
    EXPECT_DOUBLE_EQ((*series)[0].points[0].value, 42.25);
    // Other labels are dropped; NaN and infinity are values Prometheus writes as text.
    EXPECT_EQ((*series)[1].host, (HostKey{"telvix", "db1:9420"}));
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan((*series)[1].points[0].value));
    // These labels hold a quote, a two-byte character and a four-byte one, which must come out as
    // plain UTF-8.
    EXPECT_EQ((*series)[2].host, (HostKey{"t\"x", "caf\xC3\xA9 \xF0\x9F\x98\x80"}));
    EXPECT_TRUE(std::isinf((*series)[2].points[0].value));
}

TEST(PrometheusAnswer, AMatrixKeepsThePointsInOrderAndSkipsWarnings) {
    const auto series = parseQueryAnswer(fixture("matrix.json"));
    ASSERT_TRUE(series) << series.error().detail;
    ASSERT_EQ(series->size(), 2u);
    const auto& points = (*series)[0].points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].t, 1767000030);
    EXPECT_DOUBLE_EQ(points[2].value, 0);
    // A series without labels or points is kept, with an empty key, not dropped.
    EXPECT_EQ((*series)[1].host, HostKey{});
    EXPECT_TRUE((*series)[1].points.empty());
}

TEST(PrometheusAnswer, EmptyAndScalarAnswers) {
    const auto empty = parseQueryAnswer(fixture("empty.json"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    const auto scalar = parseQueryAnswer(
        R"({"status":"success","data":{"resultType":"scalar","result":[1767000000,"3"]}})");
    ASSERT_TRUE(scalar);
    // A scalar is a bare pair of time and value without labels; it becomes one series with one
    // point, so callers need no separate case for it.
    ASSERT_EQ(scalar->size(), 1u);
    EXPECT_DOUBLE_EQ((*scalar)[0].points.at(0).value, 3);
}

TEST(PrometheusAnswer, AnErrorAnswerCarriesPrometheusOwnMessage) {
    const auto answer = parseQueryAnswer(fixture("error.json"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().fault, AnswerFault::Refused);
    // The detail is the error's type and its message, joined by a colon.
    EXPECT_EQ(answer.error().detail,
              "bad_data: invalid parameter \"query\": 1:5: parse error: unexpected <by>");
}

TEST(PrometheusAnswer, MalformedAnswersAreToldApart) {
    const std::string good = fixture("vector.json");
    // Text that breaks the JSON grammar is NotJson; well-formed JSON with a missing or mistyped
    // part is NotPrometheus. The time 35340001e0942 is a valid JSON number, but too large for a
    // double, so it belongs to the second group. The 200 nested arrays are valid JSON as well, yet
    // count as NotJson because the cursor gives up on the depth.
    const struct {
        const char* name;
        std::string body;
        AnswerFault fault;
    } cases[] = {
        {"nothing", "", AnswerFault::NotJson},
        {"an HTML page", "<html><body>Not Found</body></html>", AnswerFault::NotJson},
        {"cut short", good.substr(0, good.size() / 2), AnswerFault::NotJson},
        {"bytes after the answer", good + "}", AnswerFault::NotJson},
        {"a bare string in an object", R"({"status":"success","data":{"result":[x]}})",
         AnswerFault::NotJson},
        {"a raw control character", "{\"status\":\"succ\x01ess\"}", AnswerFault::NotJson},
        {"a bad escape", R"({"status":"\q"})", AnswerFault::NotJson},
        {"a number with a dangling point", R"({"status":"success","data":{"result":[1.,"1"]}})",
         AnswerFault::NotJson},
        {"no status", R"({"data":{"resultType":"vector","result":[]}})",
         AnswerFault::NotPrometheus},
        {"no data", R"({"status":"success"})", AnswerFault::NotPrometheus},
        {"an array", "[1,2]", AnswerFault::NotPrometheus},
        {"a value that is no number",
         R"({"status":"success","data":{"result":[{"metric":{},"value":[1,"x"]}]}})",
         AnswerFault::NotPrometheus},
        {"a value as a number",
         R"({"status":"success","data":{"result":[{"metric":{},"value":[1,2]}]}})",
         AnswerFault::NotPrometheus},
        {"a point of three",
         R"({"status":"success","data":{"result":[{"metric":{},"value":[1,"2","3"]}]}})",
         AnswerFault::NotPrometheus},
        {"a time beyond a double", R"({"status":"success","data":{"result":[35340001e0942,"1"]}})",
         AnswerFault::NotPrometheus},
        {"a label that is no string",
         R"({"status":"success","data":{"result":[{"metric":{"job":1},"value":[1,"2"]}]}})",
         AnswerFault::NotPrometheus},
        {"nesting deeper than the cursor goes",
         R"({"status":"success","data":{"x":)" + std::string(200, '[') + std::string(200, ']') +
             "}}",
         AnswerFault::NotJson},
    };
    for (const auto& c : cases) {
        const auto answer = parseQueryAnswer(c.body);
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error().fault, c.fault) << c.name << ": " << answer.error().detail;
    }
}

// Builds a matrix answer of count series with the given number of points each, one second apart
// and all of value 1. The index is appended inside the open quote of the instance label, so the
// hosts are h0, h1 and so on and no two series share a key.
std::string manySeries(int count, int points) {
    std::string body = R"({"status":"success","data":{"resultType":"matrix","result":[)";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each element but the first, since JSON allows none at the end.
        body += i ? "," : "";
        body += R"({"metric":{"job":"j","instance":"h)" + std::to_string(i) + R"("},"values":[)";
        for (int p = 0; p < points; ++p) {
            body += p ? "," : "";
            body += "[" + std::to_string(1767000000 + p) + ",\"1\"]";
        }
        body += "]}";
    }
    return body + "]}}";
}

TEST(PrometheusAnswer, AHugeAnswerStopsAtTheLimitsInsteadOfTakingTheMemory) {
    const std::string body = manySeries(300, 121);
    // 300 series of 121 points make 36,300 points, which the default limits let through.
    ASSERT_TRUE(parseQueryAnswer(body));
    // One series too few, with ample room for points, so only the series limit can trip.
    const auto series = parseQueryAnswer(body, {.series = 299, .points = 1'000'000});
    ASSERT_FALSE(series);
    EXPECT_EQ(series.error().fault, AnswerFault::TooLarge);
    // Now the series have room and the points fall one short: 36,299 allowed for 36,300.
    const auto points = parseQueryAnswer(body, {.series = 1000, .points = 300 * 121 - 1});
    ASSERT_FALSE(points);
    EXPECT_EQ(points.error().fault, AnswerFault::TooLarge);
}

TEST(PrometheusAnswer, TargetsWithTheirScrapeIntervals) {
    const auto targets = parseTargetsAnswer(fixture("targets.json"));
    ASSERT_TRUE(targets) << targets.error().detail;
    ASSERT_EQ(targets->size(), 1u);
    EXPECT_EQ((*targets)[0].host, (HostKey{"telvix", "127.0.0.1:9420"}));
    EXPECT_EQ((*targets)[0].interval, std::chrono::seconds(90));
    // An error answer must fail here too, not pass for an empty list of targets.
    EXPECT_FALSE(parseTargetsAnswer(fixture("error.json")));
}

TEST(PrometheusAnswer, Durations) {
    using std::chrono::milliseconds;
    // Each number needs a unit, and the parts add up: 1m30s is 60,000 + 30,000 ms. Signs,
    // fractions and an empty text give none, and so does a number too large to hold, instead of
    // wrapping round to a wrong duration.
    const struct {
        const char* text;
        std::optional<milliseconds> duration;
    } cases[] = {
        {"15s", milliseconds(15'000)},
        {"1m30s", milliseconds(90'000)},
        {"500ms", milliseconds(500)},
        {"2h", milliseconds(7'200'000)},
        {"1d", milliseconds(86'400'000)},
        {"", std::nullopt},
        {"15", std::nullopt},
        {"s", std::nullopt},
        {"-1s", std::nullopt},
        {"1.5s", std::nullopt},
        {"99999999999999999999y", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDuration(c.text), c.duration) << c.text;
    }
}

TEST(JsonCursor, SkipsAnyValueAndReadsWhatFollows) {
    JsonCursor json(R"( {"a": [1, {"b": null}, true, false, "x", -0.5e3], "c": "d"} )");
    ASSERT_TRUE(json.beginObject());
    EXPECT_EQ(json.nextKey(), "a");
    // Skipping must pass over the whole nested array. If it stopped early, the next key could be
    // the inner "b" instead of "c".
    EXPECT_TRUE(json.skip());
    EXPECT_EQ(json.nextKey(), "c");
    EXPECT_EQ(json.string(), "d");
    // No key means either the object's end or a failure; failed() below tells the two apart.
    EXPECT_FALSE(json.nextKey());
    EXPECT_TRUE(json.atEnd());
    EXPECT_FALSE(json.failed());
}

TEST(JsonCursor, AFailureStaysAndAnswersNothing) {
    JsonCursor json(R"({"a" 1})");
    ASSERT_TRUE(json.beginObject());
    // nextKey also takes the colon after the key, so a missing one fails here and not when the
    // value is read.
    EXPECT_FALSE(json.nextKey());
    EXPECT_TRUE(json.failed());
    EXPECT_EQ(json.peek(), JsonCursor::Kind::Invalid);
    EXPECT_FALSE(json.skip());
    // False although nothing more can be read, so a check of atEnd alone does not take broken text
    // for a complete document.
    EXPECT_FALSE(json.atEnd());
}

}  // namespace
}  // namespace telvix::fleet
