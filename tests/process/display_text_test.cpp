/*
 * Runs tables of byte strings through three functions that prepare text for showing: one for a
 * single line, one for terminal output that keeps its line breaks, and one that shortens text to a
 * number of bytes.
 */
#include "process/display_text.h"

#include <gtest/gtest.h>

namespace telvix::process {
namespace {

TEST(EscapeForDisplay, ShowsEveryByteOnOneLineOfValidUtf8) {
    struct Case {
        const char* bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"Web Content (x)", "Web Content (x)"},
        {"two\nlines", "two\\nlines"},
        {"tab\tand\rreturn", "tab\\tand\\rreturn"},
        {"back\\slash", "back\\\\slash"},
        {"bell\a esc\x1b del\x7f", "bell\\x07 esc\\x1b del\\x7f"},
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"€ кириллица 漢字 🙂", "€ кириллица 漢字 🙂"},
        {"c1 \xc2\x85 control", "c1 \\u0085 control"},
        {"rlo \xe2\x80\xae txt.exe", "rlo \\u202e txt.exe"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(escapeForDisplay(c.bytes), c.shown);
    }
}

TEST(EscapeForTerminal, KeepsTheLayoutAndEscapesWhatATerminalWouldObey) {
    struct Case {
        const char* bytes;
        const char* shown;
    };
    // Newline, tab and backslash stay as they are here, but a carriage return is escaped because
    // it would let later text overwrite the line. The literals are split after \x9b since a hex
    // escape takes in every hex digit that follows, and would swallow the 2.
    const Case cases[] = {
        {"processor\t: 0\nmodel\t: x\n", "processor\t: 0\nmodel\t: x\n"},
        {"C:\\path", "C:\\path"},
        {"red \x1b[31mtitle\x1b]0;owned\a", "red \\x1b[31mtitle\\x1b]0;owned\\x07"},
        {"over\rwrite", "over\\rwrite"},
        {"csi \xc2\x9b"
         "2J raw \x9b"
         "2J",
         "csi \\u009b2J raw \\x9b2J"},
        {"€ 漢字", "€ 漢字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(escapeForTerminal(c.bytes), c.shown);
    }
}

TEST(LeadingCharacters, NeverEndsInsideACharacter) {
    struct Case {
        const char* text;
        std::size_t maxBytes;
        const char* expected;
    };
    // The euro sign takes three bytes, so "a€" fits only from 4 bytes on, and limits 1 to 3 all
    // give "a". Each emoji takes four, so 7 bytes hold one.
    const Case cases[] = {
        {"abc", 5, "abc"},       {"abcdef", 3, "abc"}, {"a€b", 1, "a"},
        {"a€b", 2, "a"},         {"a€b", 3, "a"},      {"a€b", 4, "a€"},
        {"🙂🙂", 7, "🙂"}, {"", 0, ""},          {"\x80", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingCharacters(c.text, c.maxBytes), c.expected);
    }
}

}  // namespace
}  // namespace telvix::process
