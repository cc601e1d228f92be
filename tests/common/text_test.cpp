/*
 * Checks text helpers that work on UTF-8 strings: trimming, splitting, lowercasing and replacing.
 * White space includes characters of several bytes, and bytes that are not valid UTF-8 must pass
 * through unchanged instead of being dropped or taken for space.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvix::common {
namespace {

TEST(TrimSpace, RemovesUnicodeWhiteSpaceOnlyAtTheEnds) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b  ", "a b"},
        {"\u00a0\u2003x\u3000\u2029", "x"},
        {"\u0085a\u202f", "a"},
        {"\u200bx", "\u200bx"},  // zero-width space is not white space
        {"\xff x \xfe", "\xff x \xfe"},
        {"a\u1680", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimSpace(c.input), c.expected) << c.input;
    }
}

TEST(StartsWithSpace, LooksAtTheFirstCharacterOnly) {
    EXPECT_TRUE(startsWithSpace(" a"));
    EXPECT_TRUE(startsWithSpace("\u00a0a"));
    EXPECT_FALSE(startsWithSpace("a "));
    EXPECT_FALSE(startsWithSpace(""));
    // This byte opens the two-byte form of U+00A0, but alone it is no character and so no space.
    EXPECT_FALSE(startsWithSpace("\xc2"));
}

TEST(SplitFields, DropsEmptyPiecesBetweenRunsOfSpace) {
    // The expected pieces are views, and the input below is a literal, so the text they point to
    // outlives the comparison.
    const std::vector<std::string_view> expected{"a", "b\xff", "c"};
    EXPECT_EQ(splitFields("  a \t\u2002 b\xff\r c\n"), expected);
    EXPECT_TRUE(splitFields(" \u3000 ").empty());
}

TEST(ToLowerSimple, MapsCharacterByCharacter) {
    EXPECT_EQ(toLowerSimple("CPU MHz"), "cpu mhz");
    EXPECT_EQ(toLowerSimple("\u00c9T\u00c9"), "\u00e9t\u00e9");
    EXPECT_EQ(toLowerSimple("\u212a"), "k");  // Kelvin sign folds to a plain k
    EXPECT_EQ(toLowerSimple("\u0130"), "i");  // simple mapping, no combining dot
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(toLowerSimple("A\xff"
                            "B"),
              "a\xff"
              "b");
}

TEST(ReplaceAll, ReplacesEveryOccurrence) {
    EXPECT_EQ(replaceAll("a\r\nb\r\n\r\n", "\r\n", "\n"), "a\nb\n\n");
    EXPECT_EQ(replaceAll("abc", "x", "y"), "abc");
}

}  // namespace
}  // namespace telvix::common
