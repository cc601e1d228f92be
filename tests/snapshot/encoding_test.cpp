/*
 * Pins the exact text produced by the snapshot encoders: JSON strings and maps, CSV fields, text
 * flattened to one line, and HTML escaping. Most tests are tables of inputs and expected outputs,
 * with the input printed on a mismatch. The appending functions get a fresh string for each check,
 * so no output runs into the next.
 */
#include <gtest/gtest.h>

#include "profile_test_support.h"
#include "snapshot/csv_field.h"
#include "snapshot/json_encoding.h"

namespace telvix::snapshot {
namespace {

TEST(JsonString, EscapesByTheDocumentRules) {
    const struct {
        // A std::string because one case holds a NUL byte: it is built with an explicit length of
        // 4, where a plain C string would end at once.
        std::string input;
        const char* expected;
    } cases[] = {
        {"plain text", R"("plain text")"},
        {"\"\\/", R"("\"\\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"<a & b>", R"("\u003ca \u0026 b\u003e")"},
        {"\u2027\u2028\u2029\u202a", "\"\u2027\\u2028\\u2029\u202a\""},
        {"\u00e9\u20ac\U0001f600", "\"\u00e9\u20ac\U0001f600\""},
        {"a\xff"
         "b",
         R"("a\ufffdb")"},
        {"\xe2\x82", R"("\ufffd\ufffd")"},                      // cut short
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // overlong
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        std::string out;
        json::appendString(out, c.input);
        EXPECT_EQ(out, c.expected) << c.input;
    }
}

// Keys are listed out of order on purpose: the output has them in byte order, "A" before "a", at
// the inner level too.
const ProfileMap kNested = {
    {"b", entries({{"x", text("1")}, {"empty", entries({})}})},
    {"a", lines({"p", "q"})},
    {"c", lines({})},
    {"A", text("")},
};

TEST(JsonMap, IndentsTwoSpacesPerLevelFromTheGivenDepth) {
    std::string top;
    json::appendIndented(top, kNested, 0);
    EXPECT_EQ(top,
              "{\n"
              "  \"A\": \"\",\n"
              "  \"a\": [\n"
              "    \"p\",\n"
              "    \"q\"\n"
              "  ],\n"
              "  \"b\": {\n"
              "    \"empty\": {},\n"
              "    \"x\": \"1\"\n"
              "  },\n"
              "  \"c\": []\n"
              "}");

    std::string nested;
    // Depth 2 stands for four spaces already in place: the key gets six, the list item eight and
    // the closing brace four. The opening brace gets none, as it continues the caller's line.
    json::appendIndented(nested, {{"k", lines({"v"})}}, 2);
    EXPECT_EQ(nested, "{\n      \"k\": [\n        \"v\"\n      ]\n    }");

    std::string empty;
    json::appendIndented(empty, {}, 3);
    EXPECT_EQ(empty, "{}");
}

TEST(JsonMap, CompactHasNoWhiteSpaceBetweenTokens) {
    EXPECT_EQ(mustJSON(&kNested), R"({"A":"","a":["p","q"],"b":{"empty":{},"x":"1"},"c":[]})");
    // Keys go through the same escaping as values.
    const ProfileMap escaped = {{"<k>", text("a & b")}};
    EXPECT_EQ(mustJSON(&escaped), R"({"\u003ck\u003e":"a \u0026 b"})");
    EXPECT_EQ(mustJSON(nullptr), "null");
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* field;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
        {" lead", "\" lead\""},
        {"\u00a0lead", "\"\u00a0lead\""},
        {"\u3000x", "\"\u3000x\""},
        {"\u200bx", "\u200bx"},  // zero-width space is not white space
        {"trail ", "trail "},
        {"\\.", "\"\\.\""},
        {"\\.x", "\\.x"},
        {"\\", "\\"},
    };
    // Leading white space forces quotes, including U+00A0 and U+3000, but trailing space does not.
    // The field \. is quoted only when it stands alone. A single quote mark becomes four: two for
    // the doubled mark, two around it.
    for (const auto& c : cases) {
        std::string out;
        appendCSVField(out, c.field);
        EXPECT_EQ(out, c.expected) << c.field;
    }
}

TEST(Flatten, MakesOneLineWithBarsForLineBreaks) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"a\r\n\r\nb", "a | | b"},
        {"  one\n\ttwo  three \n", "one | two three |"},
        {"a\rb", "a b"},
        {"\u3000x\u2028y\u00a0", "x y"},
        {"a\n\n\nb", "a | | | b"},
    };
    // \r\n counts as one break and gives one bar, while a lone \r or U+2028 is mere white space.
    // Runs of white space shrink to one space and the ends are trimmed, yet a final line break
    // keeps its bar.
    for (const auto& c : cases) {
        EXPECT_EQ(flatten(c.input), c.expected) << c.input;
    }
}

TEST(HtmlEscape, EscapesAmpersandFirst) {
    // Replacing & after < would turn the fresh &lt; into &amp;lt;. Only an entity already in the
    // input is escaped that way, and quotes stay as they are.
    EXPECT_EQ(htmlEscape("a<b>&c \"q\" 'p' &lt;"), "a&lt;b&gt;&amp;c \"q\" 'p' &amp;lt;");
    EXPECT_EQ(htmlEscape(""), "");
}

}  // namespace
}  // namespace telvix::snapshot
