#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "profile/runner.h"
#include "script_folder.h"

namespace telvix::profile {
namespace {

using testing::endsSoon;
using testing::isGone;
using testing::readPid;

using namespace std::chrono;

constexpr std::size_t kFlood = 100u << 20;

Runner makeRunner(nanoseconds timeout) {
    Runner runner;
    runner.Timeout = timeout;
    return runner;
}

class RunnerFaultsTest : public testing::ScriptFolderTest {};

// The whole output is held in memory by design; it arrives complete and trimmed.
TEST_F(RunnerFaultsTest, HundredMebibyteFloodArrivesWhole) {
    script("flood",
           "printf '\\n\\t'\nhead -c " + std::to_string(kFlood) + " /dev/zero | tr '\\0' x\necho");
    const RunResult result = makeRunner(60s).run("flood", {});
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.output.size(), kFlood);
    EXPECT_TRUE(std::ranges::all_of(result.output, [](char c) { return c == 'x'; }));
}

// Data ready on every poll must not keep the call from seeing its deadline.
TEST_F(RunnerFaultsTest, EndlessFloodIsCutAtTheDeadline) {
    for (const std::string stream : {"", ">&2"}) {
        SCOPED_TRACE(stream);
        script("endless", "exec cat /dev/zero " + stream);
        const auto started = steady_clock::now();
        EXPECT_EQ(makeRunner(300ms).tryRun("endless", "endless", {}),
                  "endless: ERROR: context deadline exceeded");
        const auto elapsed = steady_clock::now() - started;
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 1800ms);
    }
}

// End of file on both streams is not the end of the command: its exit is.
TEST_F(RunnerFaultsTest, ClosedStreamsDoNotEndTheCommand) {
    const struct {
        std::string body;
        milliseconds timeout;
        std::string expected;
        milliseconds atLeast;
    } cases[] = {
        {"exec >&- 2>&-\nexec sleep 30", 300ms, "quiet: ERROR: context deadline exceeded", 300ms},
        {"echo said\nexec >&- 2>&-\nsleep 0.3", 5s, "said", 300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        script("quiet", "echo $$ > \"$DIR/pid\"\n" + c.body);
        const auto started = steady_clock::now();
        EXPECT_EQ(makeRunner(c.timeout).tryRun("quiet", "quiet", {}), c.expected);
        const auto elapsed = steady_clock::now() - started;
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LT(elapsed, c.atLeast + 1500ms);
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
        {"sh -c 'echo $$ > \"$1\"; exec sleep 30' sh \"$DIR/child.pid\"", true},
        {"setsid sh -c 'echo $$ > \"$1\"; exec sleep 30' sh \"$DIR/child.pid\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawn);
        std::filesystem::remove(file("child.pid"));
        script("spawns", c.spawn +
                             " </dev/null >/dev/null 2>&1 &\n"
                             "while [ ! -s \"$DIR/child.pid\" ]; do sleep 0.01; done\n"
                             "echo done");
        const auto started = steady_clock::now();
        EXPECT_EQ(makeRunner(5s).tryRun("spawns", "spawns", {}), "done");
        EXPECT_LT(steady_clock::now() - started, 2s);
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
