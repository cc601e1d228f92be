#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "profile/process.h"
#include "profile/run_processes.h"
#include "profile/runner.h"
#include "script_folder.h"

namespace telvix::profile {
namespace {

using testing::endsSoon;
using testing::isGone;
using testing::readPid;

using namespace std::chrono;

constexpr std::string_view truncatedLine = "\n[output truncated at 16 MiB]";

Runner makeRunner(nanoseconds timeout) {
    Runner runner;
    runner.Timeout = timeout;
    return runner;
}

// Sanitizers keep freed memory in quarantine and shadow what is touched: their resident size
// says nothing about ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnMemory = false;
#else
constexpr bool kOwnMemory = true;
#endif

long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":")) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

// The peak resident size grew by less than 64 MiB since resetPeakKiB returned before.
void expectPeakGrowthBelow64MiB(long before) {
    if (kOwnMemory) {
        EXPECT_LT(statusKiB("VmHWM") - before, 64 * 1024);
    }
}

// The peak resident size from here on: writing 5 to clear_refs resets VmHWM to the current
// size. Where the kernel refuses, the earlier peak only hides growth, never invents it.
long resetPeakKiB() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKiB("VmHWM");
}

class RunnerFaultsTest : public testing::ScriptFolderTest {};

// Twice the memory bound, so a run that kept the whole flood would show.
const std::string floodOf128MiB = "tr '\\0' x < /dev/zero | head -c 134217728";

// Ends the run once the tool has written all its flood (and is left waiting), as a user's
// Cancel would: the tool itself never ends.
class StopOnceFlooded {
public:
    explicit StopOnceFlooded(std::string marker)
        : m_stopper([this, marker = std::move(marker)] {
              testing::eventually([&] { return std::filesystem::exists(marker); });
              m_stop.request_stop();
          }) {}
    std::stop_token token() const { return m_stop.get_token(); }

private:
    std::stop_source m_stop;
    std::jthread m_stopper;
};

// A flood past the limit keeps 16 MiB of what was shown and says so; memory stays bounded
// whether the tool ends by itself or is ended from outside.
TEST_F(RunnerFaultsTest, FloodKeeps16MiBAndSaysSo) {
    const std::string x16(streamLimit, 'x');
    const std::string xs = floodOf128MiB;
    const struct {
        std::string body;
        bool endsByItself;
        std::string expected;
    } cases[] = {
        {xs + "\ntouch \"$DIR/flooded\"\nexec sleep 600", false,
         x16 + "\nflood: ERROR: context canceled" + std::string(truncatedLine)},
        {xs, true, x16 + std::string(truncatedLine)},
        {xs + " >&2\nexit 1", true, "flood: ERROR: " + x16 + std::string(truncatedLine)},
        {xs + " >&2\necho out", true, "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        script("flood", c.body);
        const long before = resetPeakKiB();
        Runner runner = makeRunner(10min);
        std::optional<StopOnceFlooded> stopper;
        if (!c.endsByItself) {
            runner.Stop = stopper.emplace(file("flooded")).token();
        }
        const std::string row = runner.tryRun("flood", "flood", {});
        expectPeakGrowthBelow64MiB(before);
        EXPECT_EQ(row.size(), c.expected.size());
        // Not EXPECT_EQ: a failure would print 16 MiB.
        EXPECT_TRUE(row == c.expected)
            << row.substr(0, 40) << "..."
            << row.substr(row.size() - std::min<std::size_t>(row.size(), 80));
    }
}

// Cut at a character boundary, so the text stays valid UTF-8; the rest is read, not left to
// block the tool, which goes on until it is stopped.
TEST_F(RunnerFaultsTest, FloodOnEachStreamIsCutAtACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";
    const std::size_t whole = streamLimit - streamLimit % 3;
    for (const bool toErr : {false, true}) {
        SCOPED_TRACE(toErr);
        std::filesystem::remove(file("flooded"));
        script("endless", "yes '" + euro + "' | tr -d '\\n' | head -c 134217728" +
                              (toErr ? " >&2" : "") + "\ntouch \"$DIR/flooded\"\nexec sleep 600");
        const long before = resetPeakKiB();
        const StopOnceFlooded stopper(file("flooded"));
        const ProcessOutcome outcome =
            runProcess({"endless"}, {m_dir}, steady_clock::now() + 10min, stopper.token());
        expectPeakGrowthBelow64MiB(before);
        EXPECT_EQ(outcome.end, ProcessOutcome::End::Stopped);
        const std::string& kept = toErr ? outcome.err : outcome.out;
        EXPECT_EQ(kept.size(), whole);
        EXPECT_TRUE(kept.ends_with(euro));
        EXPECT_EQ(toErr ? outcome.errCut : outcome.outCut, true);
        EXPECT_EQ(toErr ? outcome.outCut : outcome.errCut, false);
        EXPECT_EQ((toErr ? outcome.out : outcome.err).size(), 0u);
    }
}

// A process that ends between the listing of /proc and the read of its stat fails the read
// (ESRCH); so does a stat that is a folder (EISDIR), which a test can make.
TEST_F(RunnerFaultsTest, AProcessWhoseStatCannotBeReadIsPassedOver) {
    std::filesystem::create_directories(file("4242/stat"));
    std::vector<ProcessHandle> found;
    EXPECT_NO_THROW(found = escapedProcesses(4241, {}, m_dir));
    EXPECT_TRUE(found.empty());
}

// End of file on both streams is not the end of the command: its exit is.
TEST_F(RunnerFaultsTest, ClosedStreamsDoNotEndTheCommand) {
    const struct {
        std::string body;
        milliseconds timeout;
        std::string expected;
        milliseconds atLeast;
    } cases[] = {
        {"exec >&- 2>&-\nexec sleep 600", 2s, "quiet: ERROR: context deadline exceeded", 2s},
        {"echo said\nexec >&- 2>&-\nsleep 0.3", 10min, "said", 300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        script("quiet", "echo $$ > \"$DIR/pid\"\n" + c.body);
        const auto started = steady_clock::now();
        EXPECT_EQ(makeRunner(c.timeout).tryRun("quiet", "quiet", {}), c.expected);
        EXPECT_GE(steady_clock::now() - started, c.atLeast);
        EXPECT_TRUE(endsSoon(readPid(file("pid"))));
    }
}

// A child that outlives the command without holding its streams: the call returns with the
// command, not at the deadline, and one still in the group is killed.
TEST_F(RunnerFaultsTest, ChildrenThatOutliveTheCommandWithoutItsStreams) {
    const struct {
        std::string spawn;
        bool inGroup;
    } cases[] = {
        {"sh -c 'echo $$ > \"$1\"; exec sleep 600' sh \"$DIR/child.pid\"", true},
        {"setsid sh -c 'echo $$ > \"$1\"; exec sleep 600' sh \"$DIR/child.pid\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawn);
        std::filesystem::remove(file("child.pid"));
        script("spawns", c.spawn +
                             " </dev/null >/dev/null 2>&1 &\n"
                             "while [ ! -s \"$DIR/child.pid\" ]; do sleep 0.01; done\n"
                             "echo done");
        // A wait for the deadline would show in the row.
        EXPECT_EQ(makeRunner(10min).tryRun("spawns", "spawns", {}), "done");
        const pid_t child = readPid(file("child.pid"));
        ASSERT_GT(child, 0);
        if (c.inGroup) {
            EXPECT_TRUE(endsSoon(child));
        } else {
            ::kill(child, SIGKILL);
        }
    }
}

}  // namespace
}  // namespace telvix::profile
