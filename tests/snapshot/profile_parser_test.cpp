/*
 * Feeds parseProfileText short texts and one report fixture and compares the whole ProfileMap each
 * time, so a stray or missing category fails as surely as a wrong value. A line with a colon is
 * split at its first one, and its key picks the category; a line without one lands in "raw_lines"
 * in input order. The expected maps are spelled out with the text, lines and entries helpers. The
 * tests share no state and can run in any order.
 */
#include "snapshot/profile_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/text.h"
#include "profile_test_support.h"

namespace telvix::snapshot {
namespace {

// One row of the table below: name only labels a failure, and expected is the complete map, so
// "raw_lines" has to be given even where it is empty.
struct ParseCase {
    const char* name;
    std::string input;
    ProfileMap expected;
};

TEST(ParseProfileText, SortsLinesIntoCategoriesByTheirKey) {
    // Each row pins one rule on keys. The cpu category needs "cpu" and a plain space, in either
    // case, and drops that prefix: "CPU family" is stored as "family", while "CPU(s)" and a key
    // with a no-break space stay whole in general. "Disk" counts only at the start, so "RAM disk"
    // is memory. "ram" and "port" count anywhere, hence "Program" and "Support". "Net" must open
    // the key but "network" may stand inside it, so "inet" is general. Where several match, the
    // order is seen in "cpu ram", which goes to cpu, and "network port", which goes to network.
    const ParseCase cases[] = {
        {"empty text", "", {{"raw_lines", lines({})}}},
        {"placeholder",
         "(press Refresh to collect profile)",
         {{"raw_lines", lines({"(press Refresh to collect profile)"})}}},
        {"cpu prefix needs the space",
         "CPU family: 25\ncpu MHz\t\t: 2445.414\nCPU(s): 15\ncpu  cores : 4\nCPU\u00a0x: 1",
         {{"raw_lines", lines({})},
          {"cpu",
           entries({{"family", text("25")}, {"MHz", text("2445.414")}, {"cores", text("4")}})},
          {"general", entries({{"CPU(s)", text("15")}, {"CPU\u00a0x", text("1")}})}}},
        {"memory by substring",
         "MemTotal: 16 kB\nMemory: 16G\nProgram: x\nRAM slots: 2",
         {{"raw_lines", lines({})},
          {"general", entries({{"MemTotal", text("16 kB")}})},
          {"memory",
           entries({{"Memory", text("16G")}, {"Program", text("x")}, {"RAM slots", text("2")}})}}},
        {"disk and network",
         "Disk /dev/vda: 20 GiB\nNetmask: 255.0.0.0\nNETWORK: up\nLink network: down\n"
         "inet: 10.0.0.2\nRAM disk: 1",
         {{"raw_lines", lines({})},
          {"disk", entries({{"Disk /dev/vda", text("20 GiB")}})},
          {"general", entries({{"inet", text("10.0.0.2")}})},
          {"memory", entries({{"RAM disk", text("1")}})},
          {"network", entries({{"Netmask", text("255.0.0.0")},
                               {"NETWORK", text("up")},
                               {"Link network", text("down")}})}}},
        {"security",
         "Open Ports: 22\nService: sshd\nFIREWALL: active\nSupport: none",
         {{"raw_lines", lines({})},
          {"security", entries({{"Open Ports", text("22")},
                                {"Service", text("sshd")},
                                {"FIREWALL", text("active")},
                                {"Support", text("none")}})}}},
        {"earlier rows win",
         "cpu ram: a\nDisk network: b\nnetwork port: c\nNet service: d",
         {{"raw_lines", lines({})},
          {"cpu", entries({{"ram", text("a")}})},
          {"disk", entries({{"Disk network", text("b")}})},
          {"network", entries({{"network port", text("c")}, {"Net service", text("d")}})}}},
        {"later keys replace earlier ones",
         "processor: 0\nmodel name: A\nprocessor: 1\nmodel name: B",
         {{"raw_lines", lines({})},
          {"general", entries({{"model name", text("B")}, {"processor", text("1")}})}}},
        {"empty key or value, colons kept in the value",
         "Notes:\n: value\nGenerated: 2026-03-05 07:08:09\n"
         "tcp LISTEN 0 4096 127.0.0.53%lo:53 0.0.0.0:*",
         {{"raw_lines", lines({})},
          {"general", entries({{"Notes", text("")},
                               {"", text("value")},
                               {"Generated", text("2026-03-05 07:08:09")},
                               {"tcp LISTEN 0 4096 127.0.0.53%lo", text("53 0.0.0.0:*")}})}}},
        {"white space is trimmed, blank lines skipped",
         "  \t Kernel \u00a0:  Linux 6.1 \u3000\n\n \u2003=== HARDWARE ===\u2029 \n\t\n",
         {{"raw_lines", lines({"=== HARDWARE ==="})},
          {"general", entries({{"Kernel", text("Linux 6.1")}})}}},
        // U+023A lower-cases to three bytes from two; the stored key keeps the original.
        {"stored key keeps its case",
         "CPU \u023a: x\n\u023aRAM: y",
         {{"raw_lines", lines({})},
          {"cpu", entries({{"\u023a", text("x")}})},
          {"memory", entries({{"\u023aRAM", text("y")}})}}},
    };
    // False leaves the "raw" entry out, which is why no row expects one.
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parseProfileText(c.input, false), c.expected) << c.name;
    }
}

TEST(ParseProfileText, RawHoldsTheUnchangedInputOnlyWhenAsked) {
    // Leading and trailing spaces, CRLF endings and a blank line are all things the parser strips
    // from its entries, so a "raw" value built from processed lines would differ from this input.
    const std::string input = " Kernel: Linux\r\n\r\nbanner \r\n";
    const ProfileMap expected = {
        {"raw", text(input)},
        {"raw_lines", lines({"banner"})},
        {"general", entries({{"Kernel", text("Linux")}})},
    };
    EXPECT_EQ(parseProfileText(input, true), expected);
    // Empty input still gets a "raw" entry when asked for, holding the empty text, next to the
    // empty "raw_lines".
    EXPECT_EQ(parseProfileText("", true),
              (ProfileMap{{"raw", text("")}, {"raw_lines", lines({})}}));
}

std::string readFixture(const char* name) {
    // Binary mode keeps the line endings as they are on disk. A file that can't be opened raises
    // no error here: nothing is copied and the result is an empty string, so callers have to check
    // for that.
    std::ifstream in(std::string(TELVIX_FIXTURES) + "/snapshot/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(ParseProfileText, ReadsAReport) {
    const std::string report = readFixture("report_excerpt.txt");
    // Stops here when the fixture is missing or empty, instead of showing a long and misleading
    // difference between maps.
    ASSERT_FALSE(report.empty());
    // Splitting at the first colon gives some odd keys on real command output: "2" from an
    // interface line, and "link/ether 52" from the first byte of a hardware address. Runs of
    // spaces inside a key or value survive, as in the "tcp   LISTEN" line. "processor" is "1"
    // because a later line with the same key replaces the earlier one.
    const ProfileMap expected = {
        {"raw_lines",
         lines({"- Sudo mode is OFF (user-level inspection).", "=== HARDWARE ===",
                "=== STORAGE ===", "NAME MODEL SIZE TYPE FSTYPE MOUNTPOINTS UUID",
                "vda         20G disk ext4   /", "=== NETWORK ===",
                "inet 172.16.0.2/24 brd 172.16.0.255 scope global eth0", "nameserver 172.16.0.1"})},
        {"cpu", entries({{"family", text("25")}, {"MHz", text("2450.006")}})},
        {"general",
         entries({
             {"Generated", text("2026-03-05 07:08:09")},
             {"Distro", text("Debian GNU/Linux 12 (bookworm)")},
             {"Kernel",
              text("Linux vm 6.18.44-fc-v4990 #1 SMP PREEMPT_DYNAMIC @0 x86_64 GNU/Linux")},
             {"Notes", text("")},
             {"Architecture", text("x86_64")},
             {"CPU(s)", text("15")},
             {"Model name", text("AMD EPYC")},
             {"L2 cache", text("7.5 MiB (15 instances)")},
             {"processor", text("1")},
             {"power management", text("")},
             {"MemTotal", text("24680656 kB")},
             {"SwapCached", text("0 kB")},
             {"dmidecode",
              text("ERROR: /sys/firmware/dmi/tables/smbios_entry_point: Permission denied")},
             {"2", text("eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state "
                        "UP group default qlen 1000")},
             {"link/ether 52", text("54:00:12:34:56 brd ff:ff:ff:ff:ff:ff")},
             {"tcp   LISTEN 0      4096   127.0.0.53%lo", text("53        0.0.0.0:*")},
         })},
    };
    EXPECT_EQ(parseProfileText(report, false), expected);
    // The same report with CRLF endings must give an equal map: the carriage return is trimmed
    // with the other white space and never ends up in a value.
    EXPECT_EQ(parseProfileText(common::replaceAll(report, "\n", "\r\n"), false), expected);
}

}  // namespace
}  // namespace telvix::snapshot
