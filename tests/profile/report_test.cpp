/*
 * Checks how a finished Report becomes text and how the two helpers behind it treat their input:
 * joinSections for blocks of output and parseOSReleasePretty for the distro name. No command runs;
 * each test walks a table of inputs and exact expected strings, so a change to a blank line or a
 * heading shows up here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace telvix::profile {
namespace {

using namespace std::chrono;

// 13:07:09 UTC, taken in a zone one hour ahead.
const common::Timestamp generatedAt{sys_days{2024y / 3 / 5} + 13h + 7min + 9s, 1h};

TEST(ReportString, LaysOutLinesNotesAndBlocks) {
    // The reports are filled by position: time, kernel, distro, hardware, storage, network,
    // security, notes. The kernel is stored before the distro but printed after it. The time is
    // shown in its own zone, so 13:07:09 UTC with an offset of one hour prints as 14:07:09.
    const struct {
        const char* what;
        Report report;
        std::string expected;
    } cases[] = {
        {"everything",
         {generatedAt,
          "Linux box 6.1.0",
          "Debian 12",
          "cpu a\n\ncpu b",
          "disks",
          "links",
          "who",
          {"Sudo mode is OFF (user-level inspection).", "Security introspection is ON."}},
         "Generated: 2024-03-05 14:07:09\n"
         "Distro: Debian 12\n"
         "Kernel: Linux box 6.1.0\n"
         "\n"
         "Notes:\n"
         "- Sudo mode is OFF (user-level inspection).\n"
         "- Security introspection is ON.\n"
         "\n"
         "=== HARDWARE ===\n"
         "cpu a\n"
         "\n"
         "cpu b\n"
         "\n"
         "=== STORAGE ===\n"
         "disks\n"
         "\n"
         "=== NETWORK ===\n"
         "links\n"
         "\n"
         "=== SECURITY ===\n"
         "who"},
        {"no distro, no security",
         {generatedAt, "uname: ERROR: exit status 1", "", "hw", "st", "net", "", {"n"}},
         "Generated: 2024-03-05 14:07:09\n"
         "Kernel: uname: ERROR: exit status 1\n"
         "\n"
         "Notes:\n"
         "- n\n"
         "\n"
         "=== HARDWARE ===\n"
         "hw\n"
         "\n"
         "=== STORAGE ===\n"
         "st\n"
         "\n"
         "=== NETWORK ===\n"
         "net"},
        {"empty sections between filled ones",
         {generatedAt, "k", "", "", "st", "", "sec\n\n", {}},
         "Generated: 2024-03-05 14:07:09\n"
         "Kernel: k\n"
         "\n"
         "=== STORAGE ===\n"
         "st\n"
         "\n"
         "=== SECURITY ===\n"
         "sec"},
        {"nothing but the time",
         {generatedAt, "", "", "", "", "", "", {}},
         "Generated: 2024-03-05 14:07:09"},
    };
    // An empty field takes its heading and its blank line with it, so filled sections stay one
    // blank line apart. The text never ends in a newline: "sec\n\n" is printed as "sec".
    for (const auto& c : cases) {
        EXPECT_EQ(c.report.String(), c.expected) << c.what;
    }
}

TEST(JoinSections, TrimsDropsEmptyAndSeparatesWithOneBlankLine) {
    // Trimming covers Unicode spaces too, such as U+00A0, U+2003 and U+3000, and a chunk of
    // nothing else is dropped. Blank lines inside a chunk stay as they are, so "x\n\n\ny" comes
    // back unchanged.
    const struct {
        std::vector<std::string> chunks;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"", " \n\t", "\u00a0\u3000"}, ""},
        {{"  a\n", "", "\n\nb c\n\n", "\u2003d"}, "a\n\nb c\n\nd"},
        {{"x\n\n\ny"}, "x\n\n\ny"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinSections(c.chunks), c.expected) << ::testing::PrintToString(c.chunks);
    }
}

TEST(ParseOSReleasePretty, FollowsTheFallbacksAndQuotingRules) {
    // PRETTY_NAME wins if it is not empty, then NAME with VERSION, then NAME alone; VERSION
    // without a NAME gives nothing. The last line for a key counts, even an empty one, so
    // "PRETTY_NAME=" after "PRETTY_NAME=P" leads back to NAME. Double quotes are stripped from
    // both ends, however many there are, while single quotes, inner quotes and spaces inside the
    // quotes stay.
    const struct {
        const char* osRelease;
        const char* expected;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME=\"\"\nNAME=X\nVERSION=1", "X 1"},
        {"NAME=X", "X"},
        {"NAME=X\nVERSION=\"\"", "X"},
        {"VERSION=1\nID=x", ""},
        {"", ""},
        {"os-release: (no output)", ""},
        {"NAME='Single Quoted'", "'Single Quoted'"},
        {"PRETTY_NAME=\"\"Doubled\"\"", "Doubled"},
        {"PRETTY_NAME=\" inner \"quotes\" \"", " inner \"quotes\" "},
        {"PRETTY_NAME=\"a=b\"", "a=b"},
        {"PRETTY_NAME =\"Spaced Key\"\nNAME=N", "N"},
        {"  # PRETTY_NAME=Indented comment\n#PRETTY_NAME=Comment\nNAME=N", "N"},
        {"  NAME=Padded  \r\n", "Padded"},
        {"NAME=A\nNAME=B", "B"},
        {"PRETTY_NAME=P\nPRETTY_NAME=\nNAME=N", "N"},
        {"NAME=\"\"\"\"\nVERSION=1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOSReleasePretty(c.osRelease), c.expected) << c.osRelease;
    }
}

}  // namespace
}  // namespace telvix::profile
