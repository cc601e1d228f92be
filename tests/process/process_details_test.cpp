/*
 * Checks the parsers that turn the kernel's process text into display values, and then the reader
 * that gathers one process's details. The parser tests pass literal text in the layouts of limits,
 * smaps, the socket tables and environ, so they need no files. The last test builds a small
 * process tree on disk and reads it through a key of PID and start ticks, first with the process
 * alive, then under a wrong key, then after its removal.
 */
#include "process/process_details.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "proc_tree.h"

namespace telvix::process {
namespace {

using namespace std::string_literals;

// Gives the error text of a failed readout and an empty string for one that holds a value, so a
// comparison prints the reason itself.
template <typename T>
std::string why(const Readout<T>& readout) {
    return readout ? std::string() : readout.error();
}

TEST(ParseLimits, TakesTheColumnsWhereTheHeaderPutsThem) {
    // Limit names contain single spaces and the nice row has no unit, so splitting at whitespace
    // would misplace the values.
    const auto limits = parseLimits(
        "Limit                     Soft Limit           Hard Limit           Units     \n"
        "Max cpu time              unlimited            unlimited            seconds   \n"
        "Max open files            1024                 524288               files     \n"
        "Max nice priority         0                    0                    \n"
        "Max realtime timeout      unlimited            unlimited            us        \n");
    ASSERT_EQ(limits.size(), 4u);
    EXPECT_EQ(limits[1], (Limit{"Max open files", "1024", "524288", "files"}));
    EXPECT_EQ(limits[2], (Limit{"Max nice priority", "0", "0", ""}));
    EXPECT_TRUE(parseLimits("").empty());
    // Without the header line there are no column positions, so even a row that looks like a limit
    // gives nothing.
    EXPECT_TRUE(parseLimits("garbage\nMax open files 1 2 files\n").empty());
}

TEST(ParseLargestMappings, SortsByResidentSizeAndNamesAnonymousOnes) {
    const std::string smaps =
        "55d0c8a00000-55d0c8a04000 r--p 00000000 08:01 1234   /usr/bin/sleep\n"
        "Size:                 16 kB\n"
        "Rss:                  12 kB\n"
        "VmFlags: rd mr mw me dw sd\n"
        "55d0c9000000-55d0c9021000 rw-p 00000000 00:00 0      [heap]\n"
        "Size:                132 kB\n"
        "Rss:                  64 kB\n"
        "7f0000000000-7f0000100000 rw-p 00000000 00:00 0 \n"
        "Size:               1024 kB\n"
        "Rss:                   4 kB\n"
        "7f0000200000-7f0000300000 r--p 00000000 08:01 99     /tmp/with space\n"
        "Size:               1024 kB\n"
        "Rss:                1000 kB\n";
    // Of resident sizes 12, 64, 4 and 1000 kB, a limit of three drops the 4 kB mapping. Results
    // are in bytes, resident size before full size.
    const auto largest = parseLargestMappings(smaps, 3);
    ASSERT_EQ(largest.size(), 3u);
    EXPECT_EQ(largest[0], (Mapping{"/tmp/with space", 1000 * 1024, 1024 * 1024}));
    EXPECT_EQ(largest[1], (Mapping{"[heap]", 64 * 1024, 132 * 1024}));
    EXPECT_EQ(largest[2], (Mapping{"/usr/bin/sleep", 12 * 1024, 16 * 1024}));
    EXPECT_EQ(parseLargestMappings(smaps, 10).back().name, "[anonymous]");
    EXPECT_TRUE(parseLargestMappings("", 5).empty());
}

TEST(ParseSockets, NamesWhatEachSocketConnects) {
    const auto tcp = parseInetSockets(
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 "
        "       0 5001 1 0000000000000000 100 0 0 10 0\n"
        "   1: 0200000A:D431 2200A8C0:01BB 01 00000000:00000000 00:00000000 00000000  1000 "
        "       0 5002 1 0000000000000000 20 4 30 10 -1\n",
        "TCP");
    ASSERT_EQ(tcp.size(), 2u);
    EXPECT_EQ(tcp[0],
              (std::pair<std::uint64_t, std::string>{5001, "TCP 127.0.0.1:8080 listening"}));
    EXPECT_EQ(tcp[1], (std::pair<std::uint64_t, std::string>{
                          5002, "TCP 10.0.0.2:54321 → 192.168.0.34:443"}));
    // IPv6 comes as four such words, each swapped on its own: the last, 01000000, becomes
    // 00000001, hence ::1.
    const auto tcp6 = parseInetSockets(
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:0016 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000     0        0 6001 1 0000000000000000 100 0 0 "
        "10 0\n",
        "TCP");
    ASSERT_EQ(tcp6.size(), 1u);
    EXPECT_EQ(tcp6[0].second, "TCP [::1]:22 listening");
    // An unbound socket's row ends at the inode, so it keeps its entry but gets no path.
    const auto unix = parseUnixSockets(
        "Num       RefCount Protocol Flags    Type St Inode Path\n"
        "0000000023b3a4cd: 00000002 00000000 00010000 0001 01 50682 /tmp/.X11-unix/X11\n"
        "00000000f8c55fee: 00000003 00000000 00000000 0001 03 50683\n");
    ASSERT_EQ(unix.size(), 2u);
    EXPECT_EQ(unix[0].second, "Unix socket /tmp/.X11-unix/X11");
    EXPECT_EQ(unix[1], (std::pair<std::uint64_t, std::string>{50683, "Unix socket"}));
}

TEST(SplitEnvironment, OneEscapedLinePerVariable) {
    // The s suffix keeps the embedded NULs, where a plain literal would stop at the first. The
    // final NUL ends the last variable and adds no empty one.
    EXPECT_EQ(splitEnvironment("HOME=/root\0LANG=C.UTF-8\0BAD=\x1b[31m\0"s),
              (std::vector<std::string>{"HOME=/root", "LANG=C.UTF-8", "BAD=\\x1b[31m"}));
}

// What a fixture tree lacks is said, with why; an ended process reads as ended only.
TEST(ReadProcessDetails, UnreadableFilesSayWhyAndAnEndedProcessSaysSo) {
    ProcTree tree;
    tree.add({.pid = 1, .comm = "init", .ppid = 0, .startTicks = 1});
    tree.add({.pid = 50, .comm = "shell", .startTicks = 40});
    tree.add({.pid = 60,
              .comm = "job",
              .ppid = 50,
              .nice = 5,
              .threads = 3,
              .startTicks = 90,
              .uid = 4321,
              .cmdline = "job\0--fast\0"s});
    // This lookup knows no user, which forces the fallback to the number in parentheses.
    UserNames users([](uid_t) { return std::optional<std::string>(); });
    const auto details = readProcessDetails(tree.path(), {60, 90}, 1000, users);
    EXPECT_FALSE(details.ended);
    EXPECT_EQ(details.name, "job");
    EXPECT_EQ(details.threads, 3);
    EXPECT_EQ(details.nice, 5);
    // Ancestors run from the nearest parent up to PID 1.
    EXPECT_EQ(details.parents, (std::vector<Ancestor>{{50, "shell"}, {1, "init"}}));
    EXPECT_EQ(details.commandLine, "job --fast");
    EXPECT_EQ(details.user, "(4321)");
    EXPECT_EQ(why(details.executable), "No such file or directory");
    EXPECT_EQ(why(details.limits), "No such file or directory");
    EXPECT_EQ(why(details.environment), "Shown only for your own processes");
    // 90 start ticks count as 900 ms after boot, at 100 ticks per second.
    EXPECT_EQ(details.started,
              std::chrono::system_clock::time_point(std::chrono::seconds(ProcTree::kBootSeconds)) +
                  std::chrono::milliseconds(900));

    // PID 60 still exists, but start tick 91 is not its 90, so the key means another process, as
    // after PID reuse.
    EXPECT_TRUE(readProcessDetails(tree.path(), {60, 91}, 1000, users).ended);
    tree.remove(60);
    EXPECT_TRUE(readProcessDetails(tree.path(), {60, 90}, 1000, users).ended);
}

}  // namespace
}  // namespace telvix::process
