/*
 * Exercises the per-minute record of the busiest processes from sampling to lookup. The store
 * cases write minutes through a Writer and check them through a Reader or by SQL counts. The
 * sampler cases feed a made-up process tree to a TopSampler, which compares successive collects
 * and hands back a minute once a collect falls into the next one. The last case joins both halves:
 * a real child process is sampled, recorded and then looked up by the command.
 */
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "history/recorder.h"
#include "history/top_command.h"
#include "history/top_sampler.h"
#include "history_test_support.h"
#include "proc_tree.h"

namespace telvix::history {
namespace {

using namespace std::chrono;
using testing::kMinute0;
using testing::utc;

// The fields not passed in are fixed, apart from the name made from the pid, so two results are
// equal when pid, command and CPU time agree. The round-trip test relies on that.
TopProcess used(pid_t pid, std::string command, double cpu) {
    return {.key = {pid, 7},
            .name = "p" + std::to_string(pid),
            .user = "ada",
            .commandLine = std::move(command),
            .cpuSeconds = cpu,
            .peakResidentBytes = 4096,
            .ioBytes = 512};
}

class TopStore : public testing::HistoryFolderTest {};

TEST_F(TopStore, MinutesComeBackAsStoredWithEachCommandLineStoredOnce) {
    {
        Writer writer = openWriter();
        const std::vector<TopMinute> written{
            {.start = utc(kMinute0), .processes = {used(1, "/bin/a --x", 3), used(2, "", 1)}},
            {.start = utc(kMinute0 + minutes(1)), .processes = {used(1, "/bin/a --x", 5)}}};
        ASSERT_TRUE(writer.write(written));
    }
    Reader reader = openReader();
    const auto stored = reader.topMinutes(kMinute0, kMinute0 + minutes(2));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2U);
    EXPECT_EQ((*stored)[0].processes, (std::vector{used(1, "/bin/a --x", 3), used(2, "", 1)}));
    EXPECT_EQ((*stored)[1].start.time, kMinute0 + minutes(1));
    // Three processes were written but there is one command row: both minutes share "/bin/a --x",
    // and the empty command line of pid 2 gets none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM top_commands"), 1);
    // The bound is exclusive: the second minute starts exactly at it and does not count, so the
    // answer is the first.
    EXPECT_EQ(reader.newestTopMinute(kMinute0 + minutes(1)).value(), kMinute0);
}

TEST_F(TopStore, TopRowsArePrunedWithTheMinutesAndTheirCommandLinesSwept) {
    Writer writer = openWriter();
    // Must lie beyond the period that a default Retention gives minutes, or the first prune would
    // remove nothing.
    const auto old = kMinute0 - days(31);
    const std::vector<TopMinute> written{
        {.start = utc(old), .processes = {used(1, "/bin/old", 3)}},
        {.start = utc(kMinute0), .processes = {used(2, "/bin/new", 1)}}};
    ASSERT_TRUE(writer.write(written));
    ASSERT_TRUE(writer.prune(kMinute0 + minutes(1), Retention{}, false));
    EXPECT_EQ(count("SELECT COUNT(*) FROM top_processes"), 1);
    // Without the sweep, the command line of the pruned process stays behind unused; the next
    // prune, with its last argument true, removes it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM top_commands"), 2);
    ASSERT_TRUE(writer.prune(kMinute0 + minutes(1), Retention{}, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM top_commands"), 1);
    EXPECT_EQ(count("SELECT pid FROM top_processes"), 2);
    ASSERT_TRUE(writer.clear());
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM top_processes") + count("SELECT COUNT(*) FROM top_commands"),
        0);
}

TEST(TopSampler, FindsTheBusiestOfFiveThousandProcesses) {
    process::ProcTree tree;
    tree.addMany(5000);
    TopSampler sampler(tree.path(), 1000);
    // Gives the baseline that later CPU times are measured against, and returns nothing because
    // its minute is still running.
    ASSERT_FALSE(sampler.collect(utc(kMinute0 + seconds(5))));
    // The length 9 keeps the NUL that ends an argument in /proc cmdline files: eight characters of
    // path and the NUL. Built from the plain literal, the string would stop before it.
    tree.add({.pid = 3333,
              .comm = "hog",
              .utime = 90000,
              .startTicks = 5000 + 2333,
              .uid = 1000,
              .cmdline = std::string("/bin/hog\0", 9)});
    ASSERT_FALSE(sampler.collect(utc(kMinute0 + seconds(15))));
    // Second 65 lies in the next minute and so closes the one holding seconds 5 and 15. At most 15
    // of the 5000 processes may be kept.
    const auto minute = sampler.collect(utc(kMinute0 + seconds(65)));
    ASSERT_TRUE(minute);
    EXPECT_LE(minute->processes.size(), 15U);
    const auto byCpu = rankedBy(minute->processes, TopBy::Cpu);
    ASSERT_FALSE(byCpu.empty());
    EXPECT_EQ(byCpu[0].name, "hog");
    EXPECT_EQ(byCpu[0].commandLine, "/bin/hog");
}

TEST(TopSampler, KeepsOtherUsersCommandLinesOnlyForRootOrWhenAllowed) {
    // self is the uid the sampler runs as, and theirs the command line expected for the process of
    // uid 1001. In the uid 0 case both processes belong to other users, and both keep their
    // command lines.
    struct Case {
        uid_t self;
        bool allowed;
        std::string theirs;
    };
    for (const Case& c : {Case{1000, false, ""}, Case{1000, true, "/bin/theirs --secret"},
                          Case{0, false, "/bin/theirs --secret"}}) {
        SCOPED_TRACE(std::to_string(c.self) + (c.allowed ? " allowed" : ""));
        process::ProcTree tree;
        tree.add({.pid = 10,
                  .comm = "mine",
                  .utime = 0,
                  .uid = 1000,
                  .cmdline = std::string("/bin/mine\0", 10)});
        tree.add({.pid = 20,
                  .comm = "theirs",
                  .utime = 0,
                  .uid = 1001,
                  .cmdline = std::string("/bin/theirs\0--secret\0", 21)});
        TopSampler sampler(tree.path(), c.self);
        sampler.setRecordOthersCommandLines(c.allowed);
        // Both processes stand at 0 ticks here, so the 50 and 70 ticks seen by the next collect
        // were used within the minute and put "theirs" first.
        sampler.collect(utc(kMinute0));
        tree.add({.pid = 10,
                  .comm = "mine",
                  .utime = 50,
                  .uid = 1000,
                  .cmdline = std::string("/bin/mine\0", 10)});
        tree.add({.pid = 20,
                  .comm = "theirs",
                  .utime = 70,
                  .uid = 1001,
                  .cmdline = std::string("/bin/theirs\0--secret\0", 21)});
        sampler.collect(utc(kMinute0 + seconds(10)));
        // Closes the open minute at once, where the test above needs a collect in the following
        // minute.
        const auto minute = sampler.finish();
        ASSERT_TRUE(minute);
        const auto byCpu = rankedBy(minute->processes, TopBy::Cpu);
        ASSERT_EQ(byCpu.size(), 2U);
        EXPECT_EQ(byCpu[0].name, "theirs");
        EXPECT_EQ(byCpu[0].commandLine, c.theirs);
        EXPECT_EQ(byCpu[1].commandLine, "/bin/mine");
    }
}

// A /proc that shows the real processes named, and nothing of the loaded machine around them.
class RealProcesses {
public:
    // The entries are links into the real /proc, so reads through them give live values, while a
    // scan of the tree meets no pids but these.
    explicit RealProcesses(std::initializer_list<pid_t> pids) {
        std::ofstream(m_tree.path() / "stat") << "btime 1766390000\n";
        for (const pid_t pid : pids) {
            std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid),
                                                      m_tree.path() / std::to_string(pid));
        }
    }
    const std::filesystem::path& path() const { return m_tree.path(); }

private:
    process::ProcTree m_tree;
};

std::uint64_t cpuTicksOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may itself contain spaces and parentheses, so fields are counted from the
    // last ')'. Two characters further on is the state, field 3, which is why the loop starts at 3
    // and finds utime at 14 and stime at 15.
    const auto fields = line.substr(line.rfind(')') + 2);
    std::istringstream in(fields);
    std::string token;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    for (int i = 3; i <= 15 && in >> token; ++i) {
        if (i == 14) {
            utime = std::stoull(token);
        } else if (i == 15) {
            stime = std::stoull(token);
        }
    }
    return utime + stime;
}

// A busy child over a whole minute of the recorder's clock, then the command asked about that
// minute. The clock is the test's: the minute passes in as long as the child needs to use a
// tenth of a second.
TEST_F(TopStore, ABusyChildIsNamedFirstByCpuForTheMinuteItRanIn) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns into the test framework; it spins until the kill below. The atomic
    // counter matters, as a compiler may assume that a loop without side effects ends.
    if (child == 0) {
        ::prctl(PR_SET_NAME, "telvix-busy-27");
        for (std::atomic<std::uint64_t> spin = 0;; spin.fetch_add(1, std::memory_order_relaxed)) {
        }
    }
    RealProcesses proc{child, ::getpid()};
    {
        RecorderOptions options;
        options.file = file();
        options.batchPeriod = milliseconds(10);
        Recorder recorder(std::move(options));
        TopSampler sampler(proc.path());
        sampler.collect(utc(kMinute0 - seconds(5)));
        const auto before = cpuTicksOf(child);
        int second = 5;
        while (cpuTicksOf(child) < before + 10) {
            // A minute closed here can only be the one before kMinute0, where the baseline was
            // taken.
            if (auto closed = sampler.collect(utc(kMinute0 + seconds(second)))) {
                recorder.record(std::move(*closed));
            }
            // The clock runs 5, 15 and so on to 55 and then stays there, so a child that is slow
            // to get its ten ticks cannot push the samples out of the minute.
            second = std::min(second + 10, 55);
            std::this_thread::sleep_for(milliseconds(20));
        }
        // Takes in the ticks used since the last collect of the loop, before second 65 closes the
        // minute.
        sampler.collect(utc(kMinute0 + seconds(55)));
        auto closed = sampler.collect(utc(kMinute0 + seconds(65)));
        ASSERT_TRUE(closed);
        // The recorder is destroyed right after this and topCommand reads the file next, so the
        // minute must be on disk by then.
        recorder.record(std::move(*closed));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const auto outcome = topCommand(
        file(),
        {.at = kMinute0 + seconds(30), .range = {}, .by = TopBy::Cpu, .format = TopFormat::Csv},
        kMinute0 + hours(1));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.error;
    // Skips the CSV header. What is left holds the remaining rows too, so it is starts_with that
    // shows the child comes first.
    const auto firstRow = outcome.out.substr(outcome.out.find('\n') + 1);
    EXPECT_TRUE(firstRow.starts_with(std::to_string(child) + ",")) << outcome.out;
    EXPECT_NE(firstRow.find("telvix-busy-27"), std::string::npos) << outcome.out;

    const auto empty = topCommand(
        file(),
        {.at = kMinute0 + hours(2), .range = {}, .by = TopBy::Cpu, .format = TopFormat::Text},
        kMinute0 + hours(3));
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.error.find("no top processes"), std::string::npos);
}

}  // namespace
}  // namespace telvix::history
