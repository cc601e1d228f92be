/*
 * Writes a small set of snapshots as JSON, CSV and two HTML reports into in-memory sinks and
 * compares the bytes with documents spelled out by hand. The expected texts are assembled from
 * shared pieces, so a change of format usually touches several constants. Other tests reuse those
 * documents, cut up and repeated, to check large outputs and the size of the writes. The rest
 * cover empty lists, numbers that are not finite, a foreign locale, sinks that refuse, and the
 * cache for encoded maps.
 */
#include "snapshot/writers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <vector>

#include "profile_test_support.h"
#include "snapshot/export_support.h"
#include "test_sinks.h"

namespace telvix::snapshot {
namespace {

using namespace std::chrono;

// 2026-03-05 07:08:09.5 UTC
constexpr auto kInstant =
    sys_days{year{2026} / 3 / 5} + hours(7) + minutes(8) + seconds(9) + milliseconds(500);

// Four doubles in a row are easy to mix up: up comes before down here, as in JSON and CSV, while
// the HTML tables show down first.
Snapshot snapshot(common::Timestamp ts, double cpu, double ram, double up, double down,
                  std::shared_ptr<const ProfileMap> profile, SharedText profileText) {
    return {ts, cpu, ram, up, down, std::move(profile), std::move(profileText)};
}

// Four snapshots that between them hit every rule of the three documents; the first and the
// last share one map.
std::vector<Snapshot> sampleSnapshots() {
    // A single object behind two snapshots, so its encoding has to appear twice, identically, in
    // each document that holds it.
    const auto shared = std::make_shared<const ProfileMap>(ProfileMap{
        {"general", entries({{"Kernel", text("a<b & c>d")}})},
        {"raw_lines", lines({"=== HW ==="})},
    });
    // The numbers sit on edges. 1234.5, 1235.5 and 2.5 are exact halves, and rounding to even
    // gives 1234, 1236 and 2. 2.5e-7 and 1e21 need an exponent in JSON but not in CSV or HTML. The
    // second snapshot has a null map and no text, the third an empty map and a text with an
    // invalid UTF-8 byte, a control character and quotes.
    return {
        snapshot({kInstant, seconds(0)}, 7, 12.375, 1234.5, 1235.5, shared,
                 SharedText("Kernel: a<b & c>d\r\n  === HW ===\r\n\r\nx, y")),
        snapshot({kInstant - milliseconds(500), hours(5) + minutes(30)}, 2.5e-7, 0, 1e21, 0.1,
                 nullptr, SharedText()),
        snapshot({kInstant + milliseconds(500), seconds(0)}, 99.5, 50, 0, 2.5,
                 std::make_shared<const ProfileMap>(), SharedText("\xff\u2028\x01\"q\"\t")),
        snapshot({kInstant + milliseconds(1500), seconds(0)}, 1, 2, 3, 4, shared,
                 SharedText("\\.")),
    };
}

// A fixed time passed to the HTML writers keeps their output repeatable. It lies an hour after the
// first snapshot, so 08:08:09 in a report can only be this value and not a snapshot's own time.
const common::Timestamp kWrittenAt{kInstant + hours(1), seconds(0)};

const std::string kSharedProfileInDocument =
    "{\n"
    "      \"general\": {\n"
    "        \"Kernel\": \"a\\u003cb \\u0026 c\\u003ed\"\n"
    "      },\n"
    "      \"raw_lines\": [\n"
    "        \"=== HW ===\"\n"
    "      ]\n"
    "    }";

const std::string kJson =
    "[\n"
    "  {\n"
    "    \"ts\": \"2026-03-05T07:08:09.5Z\",\n"
    "    \"cpu_pct\": 7,\n"
    "    \"ram_pct\": 12.375,\n"
    "    \"net_up_bps\": 1234.5,\n"
    "    \"net_down_bps\": 1235.5,\n"
    "    \"profile\": " +
    kSharedProfileInDocument +
    ",\n"
    "    \"profile_text\": \"Kernel: a\\u003cb \\u0026 c\\u003ed\\r\\n  === HW ===\\r\\n\\r\\nx, "
    "y\"\n"
    "  },\n"
    "  {\n"
    "    \"ts\": \"2026-03-05T12:38:09+05:30\",\n"
    "    \"cpu_pct\": 2.5e-7,\n"
    "    \"ram_pct\": 0,\n"
    "    \"net_up_bps\": 1e+21,\n"
    "    \"net_down_bps\": 0.1,\n"
    "    \"profile\": null\n"
    "  },\n"
    "  {\n"
    "    \"ts\": \"2026-03-05T07:08:10Z\",\n"
    "    \"cpu_pct\": 99.5,\n"
    "    \"ram_pct\": 50,\n"
    "    \"net_up_bps\": 0,\n"
    "    \"net_down_bps\": 2.5,\n"
    "    \"profile\": {},\n"
    "    \"profile_text\": \"\\ufffd\\u2028\\u0001\\\"q\\\"\\t\"\n"
    "  },\n"
    "  {\n"
    "    \"ts\": \"2026-03-05T07:08:11Z\",\n"
    "    \"cpu_pct\": 1,\n"
    "    \"ram_pct\": 2,\n"
    "    \"net_up_bps\": 3,\n"
    "    \"net_down_bps\": 4,\n"
    "    \"profile\": " +
    kSharedProfileInDocument +
    ",\n"
    "    \"profile_text\": \"\\\\.\"\n"
    "  }\n"
    "]\n";

// The map as compact JSON in one CSV field: the field is quoted, and each quote inside it is
// doubled.
const std::string kSharedProfileInCsv =
    R"("{""general"":{""Kernel"":""a\u003cb \u0026 c\u003ed""},""raw_lines"":[""=== HW ===""]}")";

// Unlike JSON, CSV cuts the half second off the time and gives percentages three decimals and
// rates none. Line breaks in the text become " | " and other white space shrinks to one space, so
// the blank line leaves "| |" and the tab at the end disappears. U+2028 turns into a space, while
// \xff and \x01 pass through. The last field, a backslash and a full stop, is quoted although it
// holds no comma or quote.
const std::string kCsv =
    "ts,cpu_pct,ram_pct,net_up_bps,net_down_bps,profile_json,profile_text\n"
    "2026-03-05T07:08:09Z,7.000,12.375,1234,1236," +
    kSharedProfileInCsv +
    ",\"Kernel: a<b & c>d | === HW === | | x, y\"\n"
    "2026-03-05T12:38:09+05:30,0.000,0.000,1000000000000000000000,0,null,\n"
    "2026-03-05T07:08:10Z,99.500,50.000,0,2,{},\"\xff \x01\"\"q\"\"\"\n"
    "2026-03-05T07:08:11Z,1.000,2.000,3,4," +
    kSharedProfileInCsv + ",\"\\.\"\n";

// Stops inside the style element, because each of the two HTML documents adds its own rules before
// closing it.
const std::string kHead =
    "<!doctype html><html><head><meta charset='utf-8'><title>Telvix Snapshots</title><style>"
    "body{font-family:system-ui,Segoe UI,Arial;background:#0c0c0e;color:#e6e6e6;padding:16px}"
    "table{border-collapse:collapse;width:100%;margin-top:12px}"
    "th,td{border:1px solid #333;padding:8px;text-align:left;vertical-align:top}"
    "th{background:#111217}"
    "pre{background:#111217;border:1px solid #333;padding:12px;white-space:pre-wrap}";

// Used by both HTML documents. The rows show local time without its offset and put down before up,
// so the first ends in 1236 and then 1234. 12.375 is an exact half at two decimals and rounds to
// the even 12.38.
const std::string kSummaryRows =
    "<tr><td>2026-03-05 07:08:09</td><td>7.00</td><td>12.38</td><td>1236</td><td>1234</td></tr>"
    "<tr><td>2026-03-05 12:38:09</td><td>0.00</td><td>0.00</td><td>0</td>"
    "<td>1000000000000000000000</td></tr>"
    "<tr><td>2026-03-05 07:08:10</td><td>99.50</td><td>50.00</td><td>2</td><td>0</td></tr>"
    "<tr><td>2026-03-05 07:08:11</td><td>1.00</td><td>2.00</td><td>4</td><td>3</td></tr>";

// escapedProfile must already be HTML-escaped. Callers write the escaped form by hand, so the
// expectation does not depend on the code it checks.
std::string mainReport(const std::string& escapedProfile, const std::string& rows) {
    return kHead +
           ".accent{color:#00ffc6}</style></head><body><h1>Telvix 2.0 Snapshots</h1>"
           "<div class='accent'>Version: 2.1.3 | Build: Developer</div>"
           "<div class='accent'>Generated: 2026-03-05 08:08:09</div>"
           "<h2>System Profile</h2><pre>" +
           escapedProfile +
           "</pre><h2>Snapshot</h2><table><thead><tr>"
           "<th>Timestamp</th><th>CPU %</th><th>RAM %</th>"
           "<th>Net Down (B/s)</th><th>Net Up (B/s)</th></tr></thead><tbody>" +
           rows + "</tbody></table></body></html>";
}

// The JSON escapes have already replaced <, & and >, so nothing is left for HTML to escape, and
// the double quotes stay as they are.
const std::string kSharedProfileInReport =
    "<h4>Structured Profile</h4><pre>{\n"
    "  \"general\": {\n"
    "    \"Kernel\": \"a\\u003cb \\u0026 c\\u003ed\"\n"
    "  },\n"
    "  \"raw_lines\": [\n"
    "    \"=== HW ===\"\n"
    "  ]\n"
    "}</pre>";

// All summary rows come first, then one section for each snapshot. A section leaves out
// "Structured Profile" for a null map and for an empty one, and "Raw Profile Text" for an empty
// text, so the second snapshot has neither. In the raw text only <, & and > are replaced; CRLF,
// \xff, \x01 and the quotes arrive unchanged.
const std::string kBulkReport =
    kHead +
    ".section{margin-top:32px;padding-top:16px;border-top:2px solid #333}"
    ".accent{color:#00ffc6}</style></head><body><h1>Telvix 2.0 Snapshots</h1>"
    "<div class='accent'>Exported: 2026-03-05 08:08:09</div><h2>Summary</h2>"
    "<table><thead><tr><th>Timestamp</th><th>CPU %</th><th>RAM %</th><th>Net Down</th>"
    "<th>Net Up</th></tr></thead><tbody>" +
    kSummaryRows +
    "</tbody></table><h2>Detailed Snapshots</h2>"
    "<div class='section'><h3>Snapshot: 2026-03-05 07:08:09</h3>"
    "<p><strong>CPU:</strong> 7.00% &nbsp; | &nbsp; <strong>RAM:</strong> 12.38% &nbsp; | &nbsp; "
    "<strong>Net Down:</strong> 1236 B/s &nbsp; | &nbsp; <strong>Net Up:</strong> 1234 B/s</p>" +
    kSharedProfileInReport +
    "<h4>Raw Profile Text</h4><pre>Kernel: a&lt;b &amp; c&gt;d\r\n  === HW ===\r\n\r\nx, y</pre>"
    "</div>"
    "<div class='section'><h3>Snapshot: 2026-03-05 12:38:09</h3>"
    "<p><strong>CPU:</strong> 0.00% &nbsp; | &nbsp; <strong>RAM:</strong> 0.00% &nbsp; | &nbsp; "
    "<strong>Net Down:</strong> 0 B/s &nbsp; | &nbsp; <strong>Net Up:</strong> "
    "1000000000000000000000 B/s</p></div>"
    "<div class='section'><h3>Snapshot: 2026-03-05 07:08:10</h3>"
    "<p><strong>CPU:</strong> 99.50% &nbsp; | &nbsp; <strong>RAM:</strong> 50.00% &nbsp; | &nbsp; "
    "<strong>Net Down:</strong> 2 B/s &nbsp; | &nbsp; <strong>Net Up:</strong> 0 B/s</p>"
    "<h4>Raw Profile Text</h4><pre>\xff\u2028\x01\"q\"\t</pre></div>"
    "<div class='section'><h3>Snapshot: 2026-03-05 07:08:11</h3>"
    "<p><strong>CPU:</strong> 1.00% &nbsp; | &nbsp; <strong>RAM:</strong> 2.00% &nbsp; | &nbsp; "
    "<strong>Net Down:</strong> 4 B/s &nbsp; | &nbsp; <strong>Net Up:</strong> 3 B/s</p>" +
    kSharedProfileInReport + "<h4>Raw Profile Text</h4><pre>\\.</pre></div></body></html>";

// Writes all four documents of the sample and checks each came whole, in the expected writes.
void expectSampleDocuments() {
    const std::vector<Snapshot> snaps = sampleSnapshots();

    StringSink json;
    EXPECT_EQ(writeSnapshotsJSON(json, snaps), std::nullopt);
    // Must be fatal, since the next line reads the first write. It leaves only this function, not
    // the test that called it.
    ASSERT_EQ(json.writes.size(), 1u);
    EXPECT_EQ(json.writes[0], kJson);

    StringSink csv;
    EXPECT_EQ(writeSnapshotsCSV(csv, snaps), std::nullopt);
    // Compares the joined bytes only; how CSV is divided into writes has its own test.
    EXPECT_EQ(csv.text(), kCsv);

    StringSink html;
    // The profile text here is separate from the snapshots' own texts. Its markup has to be
    // escaped while its CRLF is kept.
    EXPECT_EQ(writeSnapshotsHTML(html, snaps, "<b>&</b>\r\nnext", kWrittenAt), std::nullopt);
    ASSERT_EQ(html.writes.size(), 1u);
    EXPECT_EQ(html.writes[0], mainReport("&lt;b&gt;&amp;&lt;/b&gt;\r\nnext", kSummaryRows));

    StringSink bulk;
    EXPECT_EQ(writeBulkHTML(bulk, snaps, kWrittenAt), std::nullopt);
    ASSERT_EQ(bulk.writes.size(), 1u);
    EXPECT_EQ(bulk.writes[0], kBulkReport);
}

TEST(Writers, WriteTheExactDocuments) {
    expectSampleDocuments();
}

TEST(Writers, KeepFullStopsUnderAGermanLocale) {
    // A failed setlocale changes nothing, so the skip leaves no trace. It also comes before
    // std::locale's constructor, which throws for an unknown name.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    // Number formatting may follow the C locale or the global C++ one, so both are German here.
    // With a decimal comma, 12.375 would turn into 12,375 and break JSON and CSV alike.
    std::locale::global(std::locale("de_DE.UTF-8"));
    expectSampleDocuments();
    // Both locales belong to the whole process and would carry over into later tests. A fatal
    // failure inside expectSampleDocuments returns only from that function, so these two lines
    // still run.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

TEST(Writers, EmptyListsGiveTheBareDocuments) {
    StringSink json;
    EXPECT_EQ(writeSnapshotsJSON(json, {}), std::nullopt);
    EXPECT_EQ(json.writes, std::vector<std::string>{"[]\n"});

    StringSink csv;
    EXPECT_EQ(writeSnapshotsCSV(csv, {}), std::nullopt);
    // The header line is written even when there are no rows.
    EXPECT_EQ(csv.writes,
              std::vector<std::string>{
                  "ts,cpu_pct,ram_pct,net_up_bps,net_down_bps,profile_json,profile_text\n"});

    StringSink html;
    EXPECT_EQ(writeSnapshotsHTML(html, {}, "", kWrittenAt), std::nullopt);
    // The page keeps its full frame, with an empty pre element and an empty table body.
    EXPECT_EQ(html.text(), mainReport("", ""));
}

TEST(Writers, NonFiniteNumbersStopOnlyTheJsonDocument) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // JSON has no spelling for these values. The second case hides the bad number in the last rate
    // of the second record, after a record that is fine.
    const std::vector<Snapshot> cases[] = {
        {snapshot({kInstant, seconds(0)}, nan, 1, 2, 3, nullptr, SharedText())},
        {snapshot({kInstant, seconds(0)}, 1, 2, 3, 4, nullptr, SharedText()),
         snapshot({kInstant, seconds(0)}, 1, 2, 3, -inf, nullptr, SharedText())},
    };
    for (const auto& snaps : cases) {
        StringSink json;
        EXPECT_NE(writeSnapshotsJSON(json, snaps), std::nullopt);
        // An error alone is not enough: the sink must not have received the good first record
        // either.
        EXPECT_TRUE(json.writes.empty());
    }

    // CSV and HTML carry on and spell the values NaN, +Inf and -Inf. Up is -Inf and down is NaN,
    // so the swapped column order shows in the HTML row below.
    const std::vector<Snapshot> odd = {
        snapshot({kInstant, seconds(0)}, nan, inf, -inf, nan, nullptr, SharedText())};
    StringSink csv;
    EXPECT_EQ(writeSnapshotsCSV(csv, odd), std::nullopt);
    EXPECT_EQ(csv.text(),
              "ts,cpu_pct,ram_pct,net_up_bps,net_down_bps,profile_json,profile_text\n"
              "2026-03-05T07:08:09Z,NaN,+Inf,-Inf,NaN,null,\n");

    StringSink bulk;
    EXPECT_EQ(writeBulkHTML(bulk, odd, kWrittenAt), std::nullopt);
    EXPECT_NE(bulk.text().find("<td>NaN</td><td>+Inf</td><td>NaN</td><td>-Inf</td>"),
              std::string::npos);
}

TEST(Writers, CsvReachesTheSinkInFullBuffers) {
    const std::vector<Snapshot> sample = sampleSnapshots();
    std::vector<Snapshot> snaps;
    for (int i = 0; i < 100; ++i) {
        // A hundred snapshots are the four samples in order, 25 times over.
        snaps.push_back(sample[i % sample.size()]);
    }
    StringSink csv;
    EXPECT_EQ(writeSnapshotsCSV(csv, snaps), std::nullopt);
    ASSERT_GT(csv.writes.size(), 2u);
    // Every write but the last must be exactly one full 4096-byte buffer, even where that splits a
    // row. Adding one to i, rather than subtracting from the size, avoids unsigned wrap-around.
    for (std::size_t i = 0; i + 1 < csv.writes.size(); ++i) {
        EXPECT_EQ(csv.writes[i].size(), 4096u) << i;
    }
    EXPECT_LE(csv.writes.back().size(), 4096u);
    // Rules out a final flush that hands over nothing.
    EXPECT_FALSE(csv.writes.back().empty());
    // One past the newline, so the header goes in once and only the rows are repeated.
    const std::size_t headerEnd = kCsv.find('\n') + 1;
    std::string expected = kCsv.substr(0, headerEnd);
    for (int i = 0; i < 25; ++i) {
        expected += kCsv.substr(headerEnd);
    }
    EXPECT_EQ(csv.text(), expected);
}

// The sample written k times over, document by document, as one write would have held it.
std::string repeated(const std::string& before, const std::string& each, const std::string& join,
                     const std::string& after, int k) {
    // The first copy is placed before the loop, so k must be at least 1; 0 would also give one
    // copy. With "[", "r", ",", "]" and k = 2 the result is "[r,r]".
    std::string doc = before + each;
    for (int i = 1; i < k; ++i) {
        doc += join + each;
    }
    return doc + after;
}

TEST(Writers, LargeDocumentsReachTheSinkInBoundedPiecesWithTheSameBytes) {
    // Makes 4800 snapshots, enough to take the JSON and bulk documents past 1 MiB; the assertion
    // in the loop below checks it.
    constexpr int kRepeats = 1200;
    const std::vector<Snapshot> sample = sampleSnapshots();
    std::vector<Snapshot> snaps;
    for (int i = 0; i < kRepeats; ++i) {
        snaps.insert(snaps.end(), sample.begin(), sample.end());
    }
    // Each repetition of the sample, cut out of the one-repetition documents.
    const std::string jsonRecords = kJson.substr(1, kJson.size() - 4);
    const std::size_t rowsAt = kBulkReport.find(kSummaryRows);
    const std::size_t sectionsAt = kBulkReport.find("<div class='section'>");
    // 14 is the length of "</body></html>", which must close the document once and not after every
    // repetition.
    const std::string bulkSections =
        kBulkReport.substr(sectionsAt, kBulkReport.size() - sectionsAt - 14);
    // Rows and sections are repeated separately, because the bulk report lists every row before
    // its first section.
    std::string bulkRows;
    for (int i = 0; i < kRepeats; ++i) {
        bulkRows += kSummaryRows;
    }
    // The text between the last row and the first section: the end of the table and the next
    // heading, which appear once.
    const std::string bulkMiddle =
        kBulkReport.substr(rowsAt + kSummaryRows.size(), sectionsAt - rowsAt - kSummaryRows.size());

    StringSink json;
    EXPECT_EQ(writeSnapshotsJSON(json, snaps), std::nullopt);
    // The profile alone is as long as the largest piece allowed, so the page cannot go out in one
    // write. The letter p needs no escaping and can stand in the expected text as it is.
    const std::string profile(std::size_t{1} << 20, 'p');
    StringSink html;
    EXPECT_EQ(writeSnapshotsHTML(html, snaps, profile, kWrittenAt), std::nullopt);
    StringSink bulk;
    EXPECT_EQ(writeBulkHTML(bulk, snaps, kWrittenAt), std::nullopt);
    // jsonRecords is kJson without its opening bracket and its last three characters, newline,
    // bracket and newline, so joining copies with a comma restores a valid array.
    const struct {
        const char* name;
        const StringSink& sink;
        std::string expected;
    } cases[] = {
        {"json", json, repeated("[", jsonRecords, ",", "\n]\n", kRepeats)},
        {"html", html, mainReport(profile, repeated("", kSummaryRows, "", "", kRepeats))},
        {"bulk", bulk,
         kBulkReport.substr(0, rowsAt) + bulkRows + bulkMiddle +
             repeated("", bulkSections, "", "</body></html>", kRepeats)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.expected.size(), std::size_t{1} << 20);
        EXPECT_GT(c.sink.writes.size(), 1u);
        for (const std::string& piece : c.sink.writes) {
            EXPECT_LE(piece.size(), std::size_t{1} << 20);
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing two documents of over a
        // megabyte each.
        EXPECT_TRUE(c.sink.text() == c.expected);
    }
}

// Past its budget the cache keeps nothing more, yet every call still gets the right bytes.
TEST(EncodingCache, EncodesAfreshPastItsBudget) {
    const ProfileMap first{{"a", text("1")}};
    const ProfileMap second{{"b", text("2")}};
    // Each encoding is 9 bytes long. A budget of 1024 keeps both, so four calls encode twice. With
    // 10 only the first fits, and the second map is encoded on both of its calls, making 3. With 0
    // nothing is kept, making 4.
    const struct {
        std::size_t budget;
        int encodings;
    } cases[] = {{1024, 2}, {10, 3}, {0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        EncodingCache cache(c.budget);
        int encodings = 0;
        // Counts its own calls, which is how the test tells a kept encoding from a fresh one; the
        // returned text is the same either way.
        const auto encode = [&encodings](std::string& out, const ProfileMap& map) {
            ++encodings;
            out = mustJSON(&map);
        };
        EXPECT_EQ(cache.forMap(first, encode), "{\"a\":\"1\"}");
        EXPECT_EQ(cache.forMap(second, encode), "{\"b\":\"2\"}");
        EXPECT_EQ(cache.forMap(first, encode), "{\"a\":\"1\"}");
        EXPECT_EQ(cache.forMap(second, encode), "{\"b\":\"2\"}");
        EXPECT_EQ(encodings, c.encodings);
    }
}

TEST(Writers, ReportARefusedWriteAndStopWriting) {
    // Forty rows come to about 7000 bytes of CSV, more than one 4096-byte buffer but less than
    // two.
    const std::vector<Snapshot> snaps(40, sampleSnapshots()[0]);
    using Writer = std::optional<common::Error> (*)(ByteSink&, std::span<const Snapshot>);
    // The HTML writers take extra arguments, so lambdas supply them. They capture nothing, which
    // is what lets them convert to the plain function pointer type.
    const Writer writers[] = {
        writeSnapshotsJSON,
        writeSnapshotsCSV,
        [](ByteSink& out, std::span<const Snapshot> s) {
            return writeSnapshotsHTML(out, s, "profile", kWrittenAt);
        },
        [](ByteSink& out, std::span<const Snapshot> s) {
            return writeBulkHTML(out, s, kWrittenAt);
        },
    };
    for (const Writer write : writers) {
        FailingSink refusing;
        EXPECT_NE(write(refusing, snaps), std::nullopt);
        // One attempt means the writer neither retried nor went on to a later piece.
        EXPECT_EQ(refusing.attempts, 1);
    }

    // Accepts the first full buffer and refuses the rest, so the error has to surface from the
    // second write too.
    FailingSink laterRefusing(1);
    EXPECT_NE(writeSnapshotsCSV(laterRefusing, snaps), std::nullopt);
    EXPECT_EQ(laterRefusing.attempts, 2);
}

}  // namespace
}  // namespace telvix::snapshot
