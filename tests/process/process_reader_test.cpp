#include "process/process_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <map>
#include <thread>

#include "common/unique_fd.h"
#include "proc_tree.h"

namespace telvix::process {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr KernelUnits kUnits{.ticksPerSecond = 100, .pageSize = 4096};
const auto kT0 = std::chrono::steady_clock::time_point(1h);

UserNames fixedUsers(int* lookups = nullptr) {
    return UserNames([lookups](uid_t uid) -> std::optional<std::string> {
        if (lookups != nullptr) {
            ++*lookups;
        }
        static const std::map<uid_t, std::string> names{{0, "root"}, {1000, "ada"}};
        const auto found = names.find(uid);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    });
}

std::vector<pid_t> pids(const std::vector<Process>& processes) {
    std::vector<pid_t> result;
    for (const auto& p : processes) {
        result.push_back(p.key.pid);
    }
    return result;
}

const Process* find(const std::vector<Process>& processes, pid_t pid) {
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [pid](const Process& p) { return p.key.pid == pid; });
    return found == processes.end() ? nullptr : &*found;
}

TEST(ProcessReader, FixtureTreesOfNoneAndOneProcess) {
    const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "process";
    EXPECT_TRUE(ProcessReader(fixtures / "none", fixedUsers(), kUnits).read().empty());

    const auto one = ProcessReader(fixtures / "one", fixedUsers(), kUnits).read();
    ASSERT_EQ(one.size(), 1u);
    Process expected;
    expected.key = {4242, 360000};
    expected.parentPid = 4100;
    expected.name = "sleep";
    expected.uid = 0;
    expected.user = "root";
    expected.commandLine = "sleep 3600";
    expected.cpuSeconds = 0.05;
    expected.residentBytes = 130 * 4096;
    expected.virtualBytes = 5693440;
    expected.threads = 1;
    expected.priority = 20;
    expected.state = 'S';
    expected.terminal = "pts/0";
    // Booted at 1766390000, started an hour (360000 ticks) later.
    expected.started = std::chrono::system_clock::time_point(std::chrono::seconds(1766393600));
    EXPECT_EQ(one[0], expected);
}

// The extra files are read only when asked for; one that cannot be read leaves its value
// unknown, never 0.
TEST(ProcessReader, ExtraFilesOnlyWhenAskedAndUnreadableOnesUnknown) {
    ProcTree tree;
    tree.add({.pid = 10, .comm = "writer"});
    tree.write(10, "io", "rchar: 1\nwchar: 1\nread_bytes: 1000\nwrite_bytes: 0\n");
    tree.write(10, "statm", "100 50 20 1 0 10 0\n");
    tree.write(10, "cgroup", "0::/system.slice/backup.service\n");
    tree.add({.pid = 11, .comm = "closed"});
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);

    const auto plain = reader.read(kT0);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_FALSE(plain[0].diskReadRate);
    EXPECT_FALSE(plain[0].sharedBytes);
    EXPECT_FALSE(plain[0].controlGroup);

    reader.setExtras(
        {.sharedMemory = true, .diskIo = true, .controlGroup = true, .diskIoOfRunningOnly = false});
    const auto first = reader.read(kT0 + 1s);
    EXPECT_EQ(first[0].sharedBytes, 20u * 4096);
    EXPECT_EQ(first[0].diskReadRate, 0.0);  // no earlier reading to measure from
    EXPECT_EQ(first[0].controlGroup, "/system.slice/backup.service");
    EXPECT_EQ(first[0].unit, "backup.service");
    EXPECT_FALSE(first[1].diskReadRate);
    EXPECT_FALSE(first[1].diskWriteRate);
    EXPECT_FALSE(first[1].sharedBytes);
    EXPECT_FALSE(first[1].controlGroup);

    tree.write(10, "io", "read_bytes: 9000\nwrite_bytes: 4000\n");
    const auto second = reader.read(kT0 + 3s);
    EXPECT_EQ(second[0].diskReadRate, 4000.0);
    EXPECT_EQ(second[0].diskWriteRate, 2000.0);
    EXPECT_FALSE(second[1].diskReadRate);
}

TEST(ProcessReader, DiskBytesOfRunningProcessesOnlyWhenAskedSo) {
    ProcTree tree;
    tree.add({.pid = 10, .comm = "ran"});
    tree.add({.pid = 11, .comm = "slept"});
    for (const pid_t pid : {10, 11}) {
        tree.write(pid, "io", "read_bytes: 100\nwrite_bytes: 20\n");
    }
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    reader.setExtras({.sharedMemory = false,
                      .diskIo = true,
                      .controlGroup = false,
                      .diskIoOfRunningOnly = true});
    EXPECT_EQ(reader.read(kT0)[1].diskBytes, 120u);
    tree.add({.pid = 10, .comm = "ran", .utime = 7});
    for (const pid_t pid : {10, 11}) {
        tree.write(pid, "io", "read_bytes: 500\nwrite_bytes: 20\n");
    }
    const auto later = reader.read(kT0 + 1s);
    EXPECT_EQ(later[0].diskBytes, 520u);
    EXPECT_EQ(later[1].diskBytes, 120u);
    EXPECT_EQ(later[0].cpuSeconds, 0.07);
}

TEST(ProcessReader, AMissingRootReadsAsNoProcesses) {
    EXPECT_TRUE(ProcessReader("/nonexistent/proc", fixedUsers(), kUnits).read().empty());
}

TEST(ProcessReader, FiveThousandProcessesInPidOrder) {
    ProcTree tree;
    tree.addMany(5000, 300);
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    const auto processes = reader.read();
    ASSERT_EQ(processes.size(), 5000u);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        ASSERT_EQ(processes[i].key.pid, static_cast<pid_t>(300 + i));
    }
    EXPECT_EQ(processes[4999].commandLine, "/usr/bin/worker --id 4999");
    EXPECT_EQ(processes[3].user, "root");
    EXPECT_EQ(processes[4].user, "ada");
    EXPECT_EQ(reader.tracked(), 5000u);
}

TEST(ProcessReader, OddNamesAndCommandLinesAreShownEscaped) {
    struct Case {
        std::string comm, cmdline;
        std::string name, commandLine;
    };
    const Case cases[] = {
        {"Web Content", "/usr/lib/firefox/firefox\0-contentproc\0"s, "Web Content",
         "/usr/lib/firefox/firefox -contentproc"},
        {"a) (b", "./a) (b\0"s, "a) (b", "./a) (b"},
        {"two\nlines", "two\nlines\0--flag\0"s, "two\\nlines", "two\\nlines --flag"},
        {"bad \xff", "bad \xff\0"s, "bad \\xff", "bad \\xff"},
        {"kworker/0:1-events", "", "kworker/0:1-events", "[kworker/0:1-events]"},
        {"odd\nkthread", "", "odd\\nkthread", "[odd\\nkthread]"},
        {"java", "java\0-cp\0"s + std::string(9000, 'x') + '\0', "java",
         "java -cp " + std::string(ProcessReader::kCommandLineLimit - 9, 'x') + "…"},
    };
    ProcTree tree;
    pid_t pid = 10;
    for (const auto& c : cases) {
        tree.add({.pid = pid++, .comm = c.comm, .cmdline = c.cmdline});
    }
    const auto processes = ProcessReader(tree.path(), fixedUsers(), kUnits).read();
    ASSERT_EQ(processes.size(), std::size(cases));
    for (std::size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(processes[i].name, cases[i].name);
        EXPECT_EQ(processes[i].commandLine, cases[i].commandLine);
    }
}

TEST(ProcessReader, CpuIsTheShareOfOneCoreOverTheInterval) {
    ProcTree tree;
    tree.add({.pid = 10, .utime = 1000, .stime = 500});
    tree.add({.pid = 11, .utime = 50});
    tree.add({.pid = 12, .utime = 7});
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    for (const auto& p : reader.read(kT0)) {
        EXPECT_EQ(p.cpuPercent, 0) << p.key.pid;
    }
    // Over two seconds: 150 ticks is 75 % of one core; 450 ticks on several cores is 225 %.
    tree.add({.pid = 10, .utime = 1100, .stime = 550});
    tree.add({.pid = 11, .utime = 500});
    tree.add({.pid = 13, .utime = 30, .startTicks = 9000});
    const auto later = reader.read(kT0 + 2s);
    ASSERT_EQ(pids(later), (std::vector<pid_t>{10, 11, 12, 13}));
    EXPECT_DOUBLE_EQ(later[0].cpuPercent, 75);
    EXPECT_DOUBLE_EQ(later[1].cpuPercent, 225);
    EXPECT_DOUBLE_EQ(later[2].cpuPercent, 0);
    // New since the last refresh: all its time was spent in the interval.
    EXPECT_DOUBLE_EQ(later[3].cpuPercent, 15);
}

TEST(ProcessReader, AReusedPidIsANewProcess) {
    ProcTree tree;
    tree.add({.pid = 77,
              .comm = "old",
              .utime = 5000,
              .startTicks = 100,
              .uid = 0,
              .cmdline = "old\0"s});
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    ASSERT_EQ(reader.read(kT0).at(0).key, (ProcessKey{77, 100}));
    // Same PID, same name, later start: another process, whose 10 ticks all fall in the second.
    tree.add({.pid = 77,
              .comm = "old",
              .utime = 10,
              .startTicks = 900,
              .uid = 1000,
              .cmdline = "old --again\0"s});
    const auto later = reader.read(kT0 + 1s);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].key, (ProcessKey{77, 900}));
    EXPECT_DOUBLE_EQ(later[0].cpuPercent, 10);
    EXPECT_EQ(later[0].user, "ada");
    EXPECT_EQ(later[0].commandLine, "old --again");
}

TEST(ProcessReader, AProcessThatEndsWhileBeingReadIsLeftOut) {
    ProcTree tree;
    for (pid_t pid = 1; pid <= 9; ++pid) {
        tree.add({.pid = pid, .cmdline = "w\0"s});
    }
    tree.removeFile(2, "stat");
    tree.removeFile(3, "status");
    tree.removeFile(4, "cmdline");
    tree.write(5, "stat", statLine({.pid = 5}).substr(0, 30));
    tree.write(6, "stat", "");
    tree.write(7, "stat", statLine({.pid = 70}));
    // A folder where the file should be: opens, then fails to read.
    tree.removeFile(8, "stat");
    std::filesystem::create_directory(tree.path() / "8" / "stat");
    tree.write(9, "status", "Name:\tw\nUid:\t");
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    EXPECT_EQ(pids(reader.read()), (std::vector<pid_t>{1}));
    EXPECT_EQ(reader.tracked(), 1u);
}

TEST(ProcessReader, KeepsOneEntryPerLivingProcessAndLooksEachUserUpOnce) {
    ProcTree tree;
    tree.addMany(30, 100);
    tree.add({.pid = 500, .uid = 4711});
    int lookups = 0;
    ProcessReader reader(tree.path(), fixedUsers(&lookups), kUnits);
    for (int refresh = 0; refresh < 20; ++refresh) {
        const auto processes = reader.read(kT0 + refresh * 1s);
        ASSERT_EQ(processes.size(), 31u);
        EXPECT_EQ(find(processes, 500)->user, "4711");
    }
    EXPECT_EQ(lookups, 3);
    for (pid_t pid = 100; pid < 125; ++pid) {
        tree.remove(pid);
    }
    EXPECT_EQ(reader.read(kT0 + 21s).size(), 6u);
    EXPECT_EQ(reader.tracked(), 6u);
}

TEST(ProcessReader, StatusAndCommandLineAreReadAgainAfterAnExecOrWithinAFewRefreshes) {
    ProcTree tree;
    tree.add({.pid = 40, .comm = "bash", .uid = 1000, .cmdline = "bash\0"s});
    tree.add({.pid = 41, .comm = "postgres", .uid = 0, .cmdline = "postgres\0"s});
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    reader.read(kT0);
    // 40 execs another program; 41 gives up root and renames its command line, keeping its name.
    // Either runs to do so.
    tree.add({.pid = 40, .comm = "make", .utime = 1, .uid = 1000, .cmdline = "make\0-j2\0"s});
    tree.add(
        {.pid = 41, .comm = "postgres", .utime = 1, .uid = 1000, .cmdline = "postgres: writer"s});
    auto processes = reader.read(kT0 + 1s);
    EXPECT_EQ(processes[0].commandLine, "make -j2");
    std::uint64_t refreshes = 1;
    while (processes[1].commandLine == "postgres") {
        ASSERT_LT(refreshes++, ProcessReader::kDetailPeriod);
        EXPECT_EQ(processes[1].user, "root");
        processes = reader.read(kT0 + refreshes * 1s);
    }
    EXPECT_EQ(processes[1].commandLine, "postgres: writer");
    EXPECT_EQ(processes[1].user, "ada");
}

// A process that did not run keeps its row, but what others change without it running shows:
// at once for one in view, one with more threads and one whose parent ended, and otherwise
// within a few refreshes.
TEST(ProcessReader, WhatChangesWhileAProcessSleepsShowsInViewAtOnceAndElseSoon) {
    ProcTree tree;
    const FakeProcess hidden{.pid = 50};
    const FakeProcess shown{.pid = 51};
    const FakeProcess threaded{.pid = 52, .threads = 3};
    const FakeProcess parent{.pid = 60};
    const FakeProcess child{.pid = 61, .ppid = 60};
    for (const auto& p : {hidden, shown, threaded, parent, child}) {
        tree.add(p);
    }
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    reader.setFocus({.everyProcess = {}, .shownProcesses = {}, .shown = {51}});
    reader.read(kT0);
    // stat alone is rewritten: the main thread's run time stays.
    auto reniced = hidden;
    reniced.nice = 5;
    tree.write(50, "stat", statLine(reniced));
    reniced.pid = 51;
    tree.write(51, "stat", statLine(reniced));
    auto busy = threaded;
    busy.utime = 100;  // another thread ran for a second
    tree.write(52, "stat", statLine(busy));
    tree.remove(60);
    auto orphan = child;
    orphan.ppid = 1;
    tree.write(61, "stat", statLine(orphan));

    auto processes = reader.read(kT0 + 1s);
    ASSERT_EQ(pids(processes), (std::vector<pid_t>{50, 51, 52, 61}));
    EXPECT_EQ(processes[1].nice, 5);
    EXPECT_DOUBLE_EQ(processes[2].cpuPercent, 100);
    EXPECT_EQ(processes[3].parentPid, 1);
    std::uint64_t refreshes = 1;
    while (processes[0].nice != 5) {
        ASSERT_LT(refreshes++, ProcessReader::kDetailPeriod);
        processes = reader.read(kT0 + refreshes * 1s);
    }
    EXPECT_DOUBLE_EQ(processes[2].cpuPercent, 0);
}

// The refresh counts from 1, and the sleeper's PID staggers its turn: (refresh + 50) % period.
TEST(ProcessReader, ASleeperIsReadAgainOnceInItsDetailPeriod) {
    const struct {
        std::uint64_t period;
        std::uint64_t seenAt;
    } cases[] = {{ProcessReader::kDetailPeriod, 6}, {30, 10}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        ProcTree tree;
        const FakeProcess sleeper{.pid = 50};
        tree.add(sleeper);
        ProcessReader reader(tree.path(), fixedUsers(), kUnits);
        reader.setDetailPeriod(c.period);
        reader.read(kT0);
        auto reniced = sleeper;
        reniced.nice = 5;
        tree.write(50, "stat", statLine(reniced));
        for (std::uint64_t refresh = 2; refresh <= c.seenAt; ++refresh) {
            const auto processes = reader.read(kT0 + refresh * 1s);
            ASSERT_EQ(processes.size(), 1u);
            EXPECT_EQ(processes[0].nice, refresh == c.seenAt ? 5 : 0) << refresh;
        }
    }
}

// A held file of a process that ended reads nothing, even after its PID is reused.
TEST(ProcessReader, AnEndedProcessIsLeftOutAndItsPidsNextProcessReadAfresh) {
    ProcTree tree;
    tree.add({.pid = 70, .comm = "old", .uid = 0, .cmdline = "old\0"s});
    tree.add({.pid = 71, .comm = "old", .uid = 0, .cmdline = "old\0"s});
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    ASSERT_EQ(reader.read(kT0).size(), 2u);

    // 70 ends between the listing and the reading; 71 ends and another process gets its PID,
    // with the same CPU time.
    tree.end(70);
    tree.end(71);
    tree.remove(71);
    tree.add({.pid = 71, .comm = "new", .startTicks = 9000, .uid = 1000, .cmdline = "new\0"s});
    const auto later = reader.read(kT0 + 1s);
    ASSERT_EQ(pids(later), (std::vector<pid_t>{71}));
    EXPECT_EQ(later[0].key, (ProcessKey{71, 9000}));
    EXPECT_EQ(later[0].name, "new");
    EXPECT_EQ(later[0].user, "ada");
    EXPECT_EQ(later[0].commandLine, "new");
    EXPECT_EQ(reader.tracked(), 1u);
}

// The files of the shown columns are read for the processes in view, those of the sort column
// for all; a rate read again after a while covers the whole while.
TEST(ProcessReader, ExtraFilesForTheProcessesInViewOrForAll) {
    ProcTree tree;
    for (const pid_t pid : {10, 11}) {
        tree.add({.pid = pid});
        tree.write(pid, "statm", "100 50 20 1 0 10 0\n");
        tree.write(pid, "io", "read_bytes: 0\nwrite_bytes: 0\n");
    }
    const ReadExtras columns{
        .sharedMemory = true, .diskIo = true, .controlGroup = false, .diskIoOfRunningOnly = true};
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    reader.setFocus({.everyProcess = {}, .shownProcesses = columns, .shown = {10}});
    auto processes = reader.read(kT0);
    EXPECT_EQ(processes[0].sharedBytes, 20u * 4096);
    EXPECT_FALSE(processes[1].sharedBytes);
    EXPECT_FALSE(processes[1].diskReadRate);

    // Sorted by shared memory: every process's counts.
    reader.setFocus({.everyProcess = {.sharedMemory = true,
                                      .diskIo = false,
                                      .controlGroup = false,
                                      .diskIoOfRunningOnly = false},
                     .shownProcesses = columns,
                     .shown = {10}});
    processes = reader.read(kT0 + 1s);
    EXPECT_EQ(processes[1].sharedBytes, 20u * 4096);

    // 10 leaves the view and reads 9000 bytes over nine seconds, then comes back: the rate
    // covers the ten seconds since its io was last read.
    reader.setFocus({.everyProcess = {}, .shownProcesses = columns, .shown = {11}});
    for (int second = 2; second <= 10; ++second) {
        tree.add({.pid = 10, .utime = static_cast<std::uint64_t>(second)});
        tree.write(10, "io",
                   "read_bytes: " + std::to_string((second - 1) * 1000) + "\nwrite_bytes: 0\n");
        if (second == 10) {
            reader.setFocus({.everyProcess = {}, .shownProcesses = columns, .shown = {10, 11}});
        }
        processes = reader.read(kT0 + second * 1s);
    }
    EXPECT_EQ(processes[0].diskReadRate, 900.0);
}

TEST(ProcessReader, HoldsStatFilesOpenWithinItsLimitAndReadsTheSameThrough) {
    ProcTree tree;
    tree.addMany(50, 100);
    ProcessReader holding(tree.path(), fixedUsers(), kUnits);
    holding.limitHeldFiles(20);
    ProcessReader opening(tree.path(), fixedUsers(), kUnits);
    opening.limitHeldFiles(0);
    for (int refresh = 0; refresh < 4; ++refresh) {
        SCOPED_TRACE(refresh);
        const auto now = kT0 + refresh * 1s;
        EXPECT_EQ(holding.read(now), opening.read(now));
        EXPECT_LE(holding.heldFiles(), 20u);
        EXPECT_GE(holding.heldFiles(), 19u);
        EXPECT_EQ(opening.heldFiles(), 0u);
        // Rewritten in place, as the kernel's files change under an open descriptor.
        tree.add({.pid = 100, .utime = 100u * static_cast<unsigned>(refresh + 1)});
        tree.add({.pid = 149, .utime = 100u * static_cast<unsigned>(refresh + 1)});
        tree.remove(static_cast<pid_t>(101 + refresh));
    }
    holding.limitHeldFiles(5);
    holding.read(kT0 + 10s);
    EXPECT_EQ(holding.heldFiles(), 5u);
    // With room for both of every process, schedstat and stat; above, schedstat alone.
    ProcessReader roomy(tree.path(), fixedUsers(), kUnits);
    roomy.limitHeldFiles(1000);
    EXPECT_EQ(roomy.heldFiles(), 0u);
    const std::size_t listed = roomy.read(kT0).size();
    EXPECT_EQ(roomy.heldFiles(), listed * 2);
}

// PIDs are handed out in turn: the processes started since the last refresh hold PIDs handed
// out since; a thread of another process is reached by its ID too, unlisted.
TEST(ProcessReader, FindsTheProcessesStartedSinceAmongThePidsHandedOutSince) {
    ProcTree tree;
    tree.addMany(10, 1000);
    tree.setLastPid(1009);
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    ASSERT_EQ(reader.read(kT0).size(), 10u);

    // 1010 started and ended; 1011 is a thread of 1000; 1012 and 1013 started, 1013 the last
    // PID handed out; 1005 ended.
    tree.addThread(1011, {.pid = 1000, .comm = "worker-0"});
    tree.add({.pid = 1012, .comm = "new"});
    tree.add({.pid = 1013, .comm = "newest"});
    tree.setLastPid(1013);
    tree.end(1005);
    tree.remove(1005);
    auto processes = reader.read(kT0 + 1s);
    EXPECT_EQ(pids(processes), (std::vector<pid_t>{1000, 1001, 1002, 1003, 1004, 1006, 1007, 1008,
                                                   1009, 1012, 1013}));
    ASSERT_NE(find(processes, 1013), nullptr);
    EXPECT_EQ(find(processes, 1013)->name, "newest");

    // One started with a PID of its choosing shows within a few refreshes all the same.
    tree.remove(1011);
    tree.add({.pid = 700, .comm = "restored"});
    for (std::uint64_t refresh = 2; refresh <= ProcessReader::kListingPeriod + 1; ++refresh) {
        processes = reader.read(kT0 + refresh * 1s);
    }
    EXPECT_NE(find(processes, 700), nullptr);
    EXPECT_EQ(processes.size(), 12u);
}

// Where the PIDs handed out cannot tell (they wrapped round, too many were handed out to try
// each, or they are another namespace's), the refresh lists the root whole.
TEST(ProcessReader, ListsEveryProcessWhereThePidsHandedOutCannotTell) {
    struct Case {
        const char* name;
        pid_t newPid;
        pid_t lastPid;
        bool sameNamespace;
    };
    const Case cases[] = {
        {"wrapped round", 301, 302, true},
        {"too many handed out", 6000, 11000, true},
        {"another namespace's", 400, 1009, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcTree tree;
        tree.addMany(10, 1000);
        tree.setLastPid(1009);
        if (!c.sameNamespace) {
            std::filesystem::remove(tree.path() / "self");
            std::filesystem::create_directory_symlink("1", tree.path() / "self");
        }
        ProcessReader reader(tree.path(), fixedUsers(), kUnits);
        ASSERT_EQ(reader.read(kT0).size(), 10u);
        tree.add({.pid = c.newPid, .comm = "new"});
        tree.setLastPid(c.lastPid);
        EXPECT_NE(find(reader.read(kT0 + 1s), c.newPid), nullptr);
    }
}

// Descriptors taken by everything else this program opened, until one is left or none.
class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int left) {
        ::getrlimit(RLIMIT_NOFILE, &m_given);
        rlimit low = m_given;
        low.rlim_cur = std::min<rlim_t>(m_given.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            m_taken.emplace_back(fd);
        }
        m_taken.resize(m_taken.size() - static_cast<std::size_t>(left));
    }
    ~DescriptorsTaken() {
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_given);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    rlimit m_given{};
    std::vector<common::UniqueFd> m_taken;
};

// Out of descriptors, a refresh keeps the processes it knows rather than saying they ended;
// once there are some again it finds those that started meanwhile.
TEST(ProcessReader, KeepsTheRowsItKnowsWhileOutOfDescriptors) {
    ProcTree tree;
    tree.addMany(30, 1000);
    tree.setLastPid(1029);
    ProcessReader reader(tree.path(), fixedUsers(), kUnits);
    reader.limitHeldFiles(10);
    const auto before = reader.read(kT0);
    ASSERT_EQ(before.size(), 30u);

    tree.add({.pid = 1030, .comm = "meanwhile"});
    tree.setLastPid(1030);
    for (const int left : {0, 1}) {
        SCOPED_TRACE(left);
        tree.add({.pid = 1001, .utime = 500u + static_cast<unsigned>(left)});
        const DescriptorsTaken taken(left);
        const auto during = reader.read(kT0 + (left + 1) * 1s);
        EXPECT_EQ(pids(during), pids(before));
        ASSERT_NE(find(during, 1001), nullptr);
        EXPECT_EQ(find(during, 1001)->commandLine, find(before, 1001)->commandLine);
    }
    const auto after = reader.read(kT0 + 3s);
    EXPECT_EQ(after.size(), 31u);
    ASSERT_NE(find(after, 1030), nullptr);
    EXPECT_EQ(find(after, 1030)->name, "meanwhile");
    EXPECT_GT(find(after, 1001)->cpuPercent, 0);
}

// On the real /proc: a child started after a refresh shows in the next, a thread does not,
// and the child is left out once it ended.
TEST(ProcessReader, FollowsAChildOfItsOwnOnTheRealProc) {
    ProcessReader reader;
    reader.read();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    std::promise<pid_t> started;
    std::promise<void> stop;
    std::thread thread([&] {
        started.set_value(static_cast<pid_t>(::gettid()));
        stop.get_future().wait();
    });
    const pid_t threadId = started.get_future().get();
    const auto withChild = reader.read();
    stop.set_value();
    thread.join();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const auto* const found = find(withChild, child);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parentPid, ::getpid());
    EXPECT_EQ(find(withChild, threadId), nullptr);
    EXPECT_EQ(find(reader.read(), child), nullptr);
}

TEST(ProcessReader, ReadsTheRealProc) {
    ProcessReader reader;
    const auto processes = reader.read();
    const auto* self = find(processes, ::getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->name, "telvix_process_");
    EXPECT_NE(self->commandLine.find("telvix_process_tests"), std::string::npos);
    EXPECT_EQ(self->state, 'R');
    EXPECT_GT(self->residentBytes, 0u);
    EXPECT_GE(self->threads, 1);
    const auto age = std::chrono::system_clock::now() - self->started;
    EXPECT_GT(age, -2s);
    EXPECT_LT(age, 10min);
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const Process& a, const Process& b) { return a.key < b.key; }));
}

}  // namespace
}  // namespace telvix::process
