/*
 * Checks decoding from the front and the back of a byte string, finding character boundaries and
 * encoding. Sound characters of one to four bytes must come through whole, while broken bytes must
 * be reported as invalid.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace telvix::common {
namespace {

// Each bad sequence has width 1, so a caller can step over one byte and try again at the next. F4
// 90 80 80 would encode U+110000, just past the last code point, U+10FFFF.
TEST(DecodeRune, AcceptsValidAndRejectsEachBadByte) {
    const struct {
        std::string bytes;
        char32_t rune;
        std::size_t width;
        bool valid;
    } cases[] = {
        {"a", U'a', 1, true},
        {"\u00e9", 0xE9, 2, true},
        {"\u2028", 0x2028, 3, true},
        {"\U0001F600", 0x1F600, 4, true},
        {"\xc0\x80", kInvalidRune, 1, false},      // overlong
        {"\xed\xa0\x80", kInvalidRune, 1, false},  // surrogate
        {"\xf4\x90\x80\x80", kInvalidRune, 1, false},
        {"\xe2\x82", kInvalidRune, 1, false},  // truncated
        {"\x80", kInvalidRune, 1, false},
    };
    for (const auto& c : cases) {
        const DecodedRune got = decodeRune(c.bytes);
        EXPECT_EQ(got.rune, c.rune);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.valid, c.valid);
    }
}

TEST(DecodeLastRune, FindsTheCharacterBeforeTheEnd) {
    EXPECT_EQ(decodeLastRune("ab\u3000").rune, 0x3000u);
    EXPECT_EQ(decodeLastRune("ab\u3000").width, 3u);
    // E3 80 begins a three-byte character whose last byte is missing.
    EXPECT_FALSE(decodeLastRune("a\xe3\x80").valid);
}

TEST(NextRuneBoundary, NeverStopsInsideACharacter) {
    // The characters start at bytes 0, 1 and 3 and the text ends at 6. Offset 2 is inside the
    // second one and moves to 3; offset 4 moves to 6. An offset already on a boundary stays, the
    // end included.
    const std::string text = "a\u00e9\u20ac";
    EXPECT_EQ(nextRuneBoundary(text, 0), 0u);
    EXPECT_EQ(nextRuneBoundary(text, 2), 3u);
    EXPECT_EQ(nextRuneBoundary(text, 4), 6u);
    EXPECT_EQ(nextRuneBoundary(text, 6), 6u);
}

TEST(AppendRune, RoundTripsEveryWidth) {
    for (char32_t rune : {U'a', char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) {
        std::string out;
        appendRune(out, rune);
        EXPECT_EQ(decodeRune(out).rune, rune);
        EXPECT_EQ(decodeRune(out).width, out.size());
    }
}

}  // namespace
}  // namespace telvix::common
