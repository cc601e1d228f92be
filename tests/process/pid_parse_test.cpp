/*
 * Feeds the parsers of /proc files with text as the kernel writes it and with damaged text. Valid
 * stat lines come from statLine applied to a FakeProcess, the other input is written out in place.
 * The parsers report unusable input as an empty optional, while the functions for terminal names,
 * units and command lines answer with empty text when there is nothing to name.
 */
#include "process/pid_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "proc_tree.h"

namespace telvix::process {
namespace {

using namespace std::string_literals;

TEST(ParseStat, TheNameEndsAtTheLastClosingParenthesis) {
    // The kernel writes the name between parentheses without escaping it, so a name may imitate
    // the fields after it. "x) S 1 2 3 (" gives "4242 (x) S 1 2 3 () R 77 ...": stopping at the
    // first closing parenthesis would read state S and parent 1 instead of R and 77.
    const std::string names[] = {
        "bash",
        "Web Content",
        "a) (b",
        "(sd-pam)",
        "x) S 1 2 3 (",
        ")",
        "",
        "two\nlines",
        "tab\there",
        "\xff\xfe bad utf-8",
        "кириллица",
        "0123456789abcdef",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // The numbers differ from field to field, so a parser that is off by one place cannot pass
        // by chance. The flags contain 0x00200000, the bit Linux sets on kernel threads, which
        // kernelThread is expected to find below.
        FakeProcess p{.pid = 4242,
                      .comm = name,
                      .state = 'R',
                      .ppid = 77,
                      .tty = 34817,
                      .flags = 0x00200040,
                      .utime = 700,
                      .stime = 42,
                      .priority = 39,
                      .nice = 19,
                      .threads = 9,
                      .startTicks = 123456,
                      .virtualBytes = 1u << 30,
                      .residentPages = 2048};
        const auto stat = parseStat(statLine(p));
        ASSERT_TRUE(stat);
        // cpuTicks is the sum of user and system time: 700 + 42 = 742.
        EXPECT_EQ(*stat, (StatFields{.pid = 4242,
                                     .comm = name,
                                     .state = 'R',
                                     .parentPid = 77,
                                     .terminal = 34817,
                                     .flags = 0x00200040,
                                     .cpuTicks = 742,
                                     .priority = 39,
                                     .nice = 19,
                                     .threads = 9,
                                     .startTicks = 123456,
                                     .virtualBytes = 1u << 30,
                                     .residentPages = 2048}));
        EXPECT_TRUE(stat->kernelThread());
    }
}

TEST(ParseStat, GarbageAndCutOffLinesReadAsNothing) {
    const std::string good = statLine({.pid = 7, .comm = "ok"});
    ASSERT_TRUE(parseStat(good));
    // Most entries are a good line with one thing spoiled, such as a missing parenthesis, a PID of
    // 0, two state letters or a figure with a stray letter. In the line with 18446744073709551615
    // followed by 1, both times fit 64 bits but their sum does not. The next line's
    // 99999999999999999999 does not fit by itself. The s suffix on the last entry keeps its NUL
    // bytes.
    const std::string cases[] = {
        "",
        "garbage",
        "\n",
        "7 (ok S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "7 ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "x7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "0 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "-7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "7 (ok) SS 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 256\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 x 0 0 0 20 0 1 0 1000 10485760 256\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 -1 0 1000 10485760 256\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1000 10485760 -256\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 0 0 0 0 20 0 1 0 1e3 10485760 256\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 18446744073709551615 1 0 0 20 0 1 0 1 1 1\n",
        "7 (ok) S 1 7 7 0 -1 4194560 1500 0 12 0 99999999999999999999 0 0 0 20 0 1 0 1 1 1\n",
        "\0\0\0\0"s,
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseStat(line));
    }
    // A line cut anywhere before its 24th field ends.
    const auto rssEnd = good.find(" 18446744073709551615");
    // The resident size is the default 256, the three characters before rssEnd. The longest prefix
    // tried therefore ends just before the space in front of it. A cut within the figure would
    // leave "2" or "25", which looks like a complete number.
    for (std::size_t length = 0; length < rssEnd - 3; ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(parseStat(std::string_view(good).substr(0, length)));
    }
}

TEST(ParseStat, ANegativeNiceAndRealtimePriorityReadAsGiven) {
    // Linux shows a realtime priority as its negative minus one, so -51 stands for realtime
    // priority 50. The default flags lack the kernel thread bit.
    const auto stat = parseStat(statLine({.pid = 9, .priority = -51, .nice = -20}));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->priority, -51);
    EXPECT_EQ(stat->nice, -20);
    EXPECT_FALSE(stat->kernelThread());
}

TEST(ParseIo, TakesTheStorageFiguresNotTheCharacterCounts) {
    // rchar and wchar also count data that never reached a disk. The last key ends in
    // "write_bytes" too, and its 0 must not replace the 8192.
    EXPECT_EQ(parseIo("rchar: 999\nwchar: 888\nsyscr: 1\nsyscw: 2\nread_bytes: 4096\n"
                      "write_bytes: 8192\ncancelled_write_bytes: 0\n"),
              (IoCounters{4096, 8192}));
    // Both figures are required: one without the other gives nothing rather than a half-filled
    // result.
    for (const char* bad :
         {"", "rchar: 1\nwchar: 2\n", "read_bytes: 1\n", "read_bytes: x\nwrite_bytes: 1\n",
          "read_bytes: 1\nwrite_bytes: -1\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIo(bad));
    }
}

TEST(ParseRunTime, IsTheFirstFigureAndZeroIsUnknown) {
    EXPECT_EQ(parseRunTime("1520331 22040 12\n"), 1520331u);
    // The line "12" is refused although its first figure is readable, since the others are
    // missing.
    for (const char* bad : {"", "0 0 0\n", "12\n", "x 1 2\n", "-5 1 2\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseRunTime(bad));
    }
}

TEST(ParseSharedPages, IsTheThirdFigure) {
    // The leading figures of statm are total size, resident pages and shared pages.
    EXPECT_EQ(parseSharedPages("5000 1200 300 10 0 900 0\n"), 300u);
    EXPECT_FALSE(parseSharedPages("5000 1200\n"));
    EXPECT_FALSE(parseSharedPages("a b c\n"));
}

TEST(ParseControlGroup, PrefersTheUnifiedHierarchy) {
    struct Case {
        const char* name;
        const char* cgroup;
        std::optional<std::string> path;
        std::string_view unit;
    };
    const Case cases[] = {
        {"unified", "0::/system.slice/ssh.service\n", "/system.slice/ssh.service", "ssh.service"},
        {"hybrid",
         "12:cpu,cpuacct:/\n1:name=systemd:/user.slice/user-1000.slice/session-2.scope\n0::/\n",
         "/", ""},
        {"legacy", "4:memory:/x\n1:name=systemd:/system.slice/cron.service\n",
         "/system.slice/cron.service", "cron.service"},
        {"container", "0::/system.slice/docker-1f3a9c.scope\n", "/system.slice/docker-1f3a9c.scope",
         "docker-1f3a9c.scope"},
        {"unit above the process's own group",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-term-42.scope/tab\n",
         "/user.slice/user-1000.slice/user@1000.service/app.slice/app-term-42.scope/tab",
         "app-term-42.scope"},
        {"root", "0::/\n", "/", ""},
        {"garbage", "nonsense\n", std::nullopt, ""},
        {"empty", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = parseControlGroup(c.cgroup);
        EXPECT_EQ(path, c.path);
        // A missing path is passed on as empty text, which must give an empty unit.
        EXPECT_EQ(unitOfControlGroup(path.value_or("")), c.unit);
    }
}

TEST(TerminalName, DecodesTheDeviceNumber) {
    // Packs a device number as Linux does in the stat line: the low 8 bits of the minor, then the
    // major from bit 8, then the rest of the minor from bit 20. For 136 and 300 (0x12C) this is
    // 0x2C + 0x8800 + 0x100000 = 0x10882C.
    const auto device = [](unsigned major, unsigned minor) {
        return static_cast<int>((minor & 0xFF) | (major << 8) | ((minor & ~0xFFu) << 12));
    };
    EXPECT_EQ(terminalName(0), "");
    EXPECT_EQ(terminalName(device(136, 3)), "pts/3");
    EXPECT_EQ(terminalName(device(136, 300)), "pts/300");
    // Each pseudo-terminal major after 136 continues the count by 256, so 137 with minor 1 is 256
    // + 1 = 257.
    EXPECT_EQ(terminalName(device(137, 1)), "pts/257");
    EXPECT_EQ(terminalName(device(4, 2)), "tty2");
    // Under major 4, minors from 64 on are serial lines, counted from ttyS0.
    EXPECT_EQ(terminalName(device(4, 64)), "ttyS0");
    // A device without a known name is shown as major:minor.
    EXPECT_EQ(terminalName(device(5, 1)), "5:1");
}

TEST(ParseEffectiveUid, TakesTheSecondFigureOfTheUidLine) {
    struct Case {
        const char* name;
        const char* status;
        std::optional<uid_t> expected;
    };
    // The figures are the real, effective, saved and file system user IDs. A setuid program
    // started by user 1000 has 0 in second place. The key must match from the start of its line,
    // or "RUid:" would give 6 instead of 8.
    const Case cases[] = {
        {"setuid program", "Name:\tpasswd\nUid:\t1000\t0\t0\t0\nGid:\t5\t5\t5\t5\n", 0},
        {"plain", "Uid:\t33\t33\t33\t33\n", 33},
        {"look-alike key before it", "RUid:\t5\t6\nUid:\t7\t8\t8\t8\n", 8},
        {"no Uid line", "Name:\tx\nGid:\t1\t1\t1\t1\n", std::nullopt},
        {"one figure only", "Uid:\t1000\n", std::nullopt},
        {"not a number", "Uid:\tme\tme\tme\tme\n", std::nullopt},
        {"cut off", "Name:\tx\nUi", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseEffectiveUid(c.status), c.expected);
    }
}

TEST(ParseThreadGroup, ReadsTheTgidLine) {
    struct Case {
        const char* name;
        const char* status;
        std::optional<pid_t> expected;
    };
    // For a thread, Tgid and Pid differ: thread 815 belongs to process 812. Zero is refused
    // because it names no process.
    const Case cases[] = {
        {"a thread", "Name:\tworker\nUmask:\t0022\nState:\tS\nTgid:\t812\nNgid:\t0\nPid:\t815\n",
         812},
        {"look-alike key before it", "NTgid:\t4\nTgid:\t9\n", 9},
        {"no Tgid line", "Name:\tx\nPid:\t5\n", std::nullopt},
        {"not a number", "Tgid:\tx\n", std::nullopt},
        {"zero", "Tgid:\t0\n", std::nullopt},
        {"more than one figure", "Tgid:\t5 6\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseThreadGroup(c.status), c.expected);
    }
}

TEST(ParseLastPid, IsTheLastFigureOfTheLoadLine) {
    EXPECT_EQ(parseLastPid("0.52 0.58 0.59 2/467 12345\n"), 12345);
    // Unlike a thread group ID, a last PID of 0 is a valid answer.
    EXPECT_EQ(parseLastPid("0.00 0.00 0.00 1/1 0\n"), 0);
    // The whole line has to have its shape: "2 467" without the slash is refused, and so is a
    // figure after the PID.
    for (const char* bad :
         {"", "0.52 0.58 0.59 2/467\n", "0.52 0.58 0.59 2/467 x\n", "0.52 0.58 0.59 2 467\n",
          "0.52 0.58 0.59 2/467 12 13\n", "0.52 0.58 0.59 2/467 -4\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseLastPid(bad));
    }
}

TEST(ParseBootTime, ReadsTheBtimeLine) {
    using std::chrono::seconds;
    using std::chrono::system_clock;
    EXPECT_EQ(parseBootTime("cpu  1 2 3 4\nintr 5\nbtime 1766390000\nprocesses 9\n"),
              system_clock::time_point(seconds(1766390000)));
    // A boot time of 0 counts as unknown, and a second figure on the line makes it unreadable.
    for (const char* bad :
         {"", "cpu 1 2 3\n", "btime\n", "btime x\n", "btime 0\n", "btime 5 6\n", "btime -5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseBootTime(bad));
    }
}

TEST(JoinCommandLine, JoinsNulSeparatedArgumentsWithSpaces) {
    struct Case {
        std::string cmdline;
        std::string expected;
    };
    // NULs at the end are dropped however many there are, and a last argument without one is
    // accepted. Each NUL in between becomes one space, so an empty argument shows as two spaces in
    // a row. The s suffix is needed for the strings to carry their NULs.
    const Case cases[] = {
        {"/usr/bin/python3\0-m\0http.server\0"s, "/usr/bin/python3 -m http.server"},
        {"sshd: me@pts/0"s, "sshd: me@pts/0"},
        {"rewritten title\0\0\0\0\0"s, "rewritten title"},
        {"with\0\0empty argument\0"s, "with  empty argument"},
        {"", ""},
        {"\0"s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(joinCommandLine(c.cmdline), c.expected);
    }
}

}  // namespace
}  // namespace telvix::process
