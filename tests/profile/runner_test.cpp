#include "profile/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "script_folder.h"

namespace telvix::profile {
namespace {

using testing::endsSoon;
using testing::readPid;

using namespace std::chrono;

constexpr std::string_view refusedText =
    ": sudo required (run `sudo -v` in a terminal, then Refresh)";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Runner makeRunner(bool useSudo, nanoseconds timeout = {}, std::stop_token stop = {}) {
    Runner runner;
    runner.UseSudo = useSudo;
    runner.Timeout = timeout;
    runner.Stop = std::move(stop);
    return runner;
}

class RunnerTest : public testing::ScriptFolderTest {
protected:
    // A stand-in for sudo: records its arguments, then refuses with the text of sudo.msg if
    // there is one, or runs what it was given.
    void fakeSudo() const {
        script("sudo",
               "printf '%s\\n' \"$@\" > \"$DIR/sudo.args\"\n"
               "if [ -f \"$DIR/sudo.msg\" ]; then cat \"$DIR/sudo.msg\" >&2; exit 1; fi\n"
               "shift\n"
               "exec \"$@\"");
    }
};

TEST_F(RunnerTest, TryRunOutcomes) {
    const struct {
        std::string name;
        std::string body;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"words", "printf '  two\\n words \\n\\n'", {}, "two\n words"},
        {"blank", "printf '\\n \\t\\n\\n'", {}, "blank: (no output)"},
        {"wide-blank",
         "printf '\\342\\200\\203\\302\\240\\343\\200\\200\\n'",
         {},
         "wide-blank: (no output)"},
        {"wide-trim", "printf '\\302\\240x y\\342\\200\\250'", {}, "x y"},
        {"warns", "echo out; echo warning >&2", {}, "out"},
        {"fails", "echo lost; printf '  broke\\n\\n' >&2; exit 1", {}, "fails: ERROR: broke"},
        {"three", "echo lost; exit 3", {}, "three: ERROR: exit status 3"},
        {"terminated", "kill -TERM $$", {}, "terminated: ERROR: signal: terminated"},
        {"killed", "kill -KILL $$", {}, "killed: ERROR: signal: killed"},
        {"args",
         "printf '[%s]' \"$@\"",
         {"a b", "", "*", "$HOME", "'q'", "; rm x", "`id`"},
         "[a b][][*][$HOME]['q'][; rm x][`id`]"},
        {"stdin", "readlink /proc/self/fd/0; cat", {}, "/dev/null"},
    };
    const Runner runner = makeRunner(false, 10s);
    for (const auto& c : cases) {
        script(c.name, c.body);
        EXPECT_EQ(runner.tryRun(c.name, c.name, c.args), c.expected) << c.name;
    }
}

TEST_F(RunnerTest, ProgramsThatCannotStart) {
    script("plain", "echo never", 0644);
    const Runner runner = makeRunner(false);
    EXPECT_EQ(runner.tryRun("x", "telvix-no-such-tool", {}),
              "x: ERROR: cannot start \"telvix-no-such-tool\": not found in the search path");
    EXPECT_EQ(runner.tryRun("x", file("missing"), {}),
              "x: ERROR: cannot start \"" + file("missing") + "\": not found in the search path");
    EXPECT_EQ(runner.tryRun("x", "plain", {}),
              "x: ERROR: cannot start \"plain\": Permission denied");
}

TEST_F(RunnerTest, ChildGetsOnlyTheStandardStreams) {
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    // ls holds one descriptor of its own, on the directory it lists.
    EXPECT_EQ(makeRunner(false).tryRun("ls", "ls", {"/proc/self/fd"}), "0\n1\n2\n3");
    ::close(leaked);
}

TEST_F(RunnerTest, FailureDropsStandardOutput) {
    script("fails", "echo lost; echo ' broke ' >&2; exit 1");
    script("warns", "echo ' out '; echo warning >&2");
    const Runner runner = makeRunner(false);
    const RunResult failed = runner.run("fails", {});
    EXPECT_EQ(failed.output, "");
    EXPECT_EQ(failed.error, (RunError{RunError::Kind::Failed, "broke"}));
    const RunResult succeeded = runner.run("warns", {});
    EXPECT_EQ(succeeded.output, "out");
    EXPECT_EQ(succeeded.error, std::nullopt);
}

// A child that fills one pipe while we wait on the other would never finish.
TEST_F(RunnerTest, LargeOutputOnBothStreams) {
    const std::string mib = "1048576";
    script("large", "head -c " + mib + " /dev/zero | tr '\\0' e >&2\n" + "head -c " + mib +
                        " /dev/zero | tr '\\0' o\n" + "exit \"$1\"");
    const Runner runner = makeRunner(false, 10s);
    const RunResult succeeded = runner.run("large", {"0"});
    EXPECT_EQ(succeeded.output, std::string(1048576, 'o'));
    const RunResult failed = runner.run("large", {"1"});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->message, std::string(1048576, 'e'));
}

TEST_F(RunnerTest, DeadlineKillsTheWholeGroup) {
    script("slow", "sleep 30 &\necho $! > \"$DIR/child.pid\"\nsleep 30");
    const Runner runner = makeRunner(false, 300ms);
    const auto started = steady_clock::now();
    EXPECT_EQ(runner.tryRun("slow", "slow", {}), "slow: ERROR: context deadline exceeded");
    const auto elapsed = steady_clock::now() - started;
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 1800ms);
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsSoon(child));
}

TEST_F(RunnerTest, DefaultTimeoutIsTwoSeconds) {
    script("slow", "sleep 10");
    for (const nanoseconds timeout : {nanoseconds(0), nanoseconds(-1s)}) {
        const Runner runner = makeRunner(false, timeout);
        const auto started = steady_clock::now();
        const RunResult result = runner.run("slow", {});
        const auto elapsed = steady_clock::now() - started;
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, RunError::Kind::DeadlineExceeded);
        EXPECT_GE(elapsed, 2s) << timeout.count();
        EXPECT_LT(elapsed, 3500ms) << timeout.count();
    }
}

// Something the command left running in the background would keep our pipes open.
TEST_F(RunnerTest, LeftoverChildIsKilledWhenTheCommandExits) {
    script("leaves", "sleep 30 &\necho $! > \"$DIR/child.pid\"\necho done");
    const Runner runner = makeRunner(false, 10s);
    const auto started = steady_clock::now();
    EXPECT_EQ(runner.tryRun("leaves", "leaves", {}), "done");
    EXPECT_LT(steady_clock::now() - started, 2s);
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsSoon(child));
}

TEST_F(RunnerTest, EscapedGrandchildHoldsThePipesOnlyUntilTheDeadline) {
    // The pid file appears only once the grandchild has left the group.
    script("escapes",
           "setsid sh -c 'echo $$ > \"$1\"; exec sleep 30' sh \"$DIR/child.pid\" &\n"
           "while [ ! -s \"$DIR/child.pid\" ]; do sleep 0.01; done\n"
           "echo done");
    const Runner runner = makeRunner(false, 300ms);
    const auto started = steady_clock::now();
    EXPECT_EQ(runner.tryRun("escapes", "escapes", {}), "escapes: ERROR: context deadline exceeded");
    EXPECT_LT(steady_clock::now() - started, 1800ms);
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
}

TEST_F(RunnerTest, StopKillsTheRunningCommand) {
    script("slow", "sleep 30 &\necho $! > \"$DIR/child.pid\"\nsleep 30");
    std::stop_source source;
    const Runner runner = makeRunner(false, 20s, source.get_token());
    const auto started = steady_clock::now();
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(200ms);
        source.request_stop();
    });
    EXPECT_EQ(runner.tryRun("slow", "slow", {}), "slow: ERROR: context canceled");
    EXPECT_LT(steady_clock::now() - started, 2s);
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsSoon(child));
}

TEST_F(RunnerTest, StopRequestedBeforeRunsNothing) {
    script("touches", "touch \"$DIR/ran\"");
    std::stop_source source;
    source.request_stop();
    const Runner runner = makeRunner(false, {}, source.get_token());
    EXPECT_EQ(runner.tryRun("touches", "touches", {}), "touches: ERROR: context canceled");
    EXPECT_FALSE(std::filesystem::exists(file("ran")));
}

TEST_F(RunnerTest, SudoRefusalsAreCaseSensitiveSubstrings) {
    fakeSudo();
    const struct {
        std::string message;
        bool refused;
    } cases[] = {
        {"sudo: a password is required", true},
        {"Sorry, user alice may not run sudo on box.", true},
        {"sudo: lscpu: command not found", true},
        {"tool says: a password is required\nmore", true},
        {"A PASSWORD IS REQUIRED", false},
        {"Sorry, user alice MAY NOT RUN SUDO on box.", false},
        {"SUDO: lscpu: command not found", false},
        {"sudo :", false},
    };
    const Runner sudoOn = makeRunner(true);
    const Runner sudoOff = makeRunner(false);
    for (const auto& c : cases) {
        std::ofstream(file("sudo.msg")) << c.message << "\n";
        EXPECT_EQ(sudoOn.tryRun("L", "lscpu", {}),
                  c.refused ? "L" + std::string(refusedText) : "L: ERROR: " + c.message)
            << c.message;
        EXPECT_EQ(sudoOn.run("lscpu", {}).error == ErrSudoRequired, c.refused) << c.message;
        EXPECT_EQ(sudoOff.tryRun("sudo -l", "sudo", {"-n", "-l"}), "sudo -l: ERROR: " + c.message)
            << c.message;
        EXPECT_EQ(sudoOn.tryRunRaw("sudo -l", "sudo", {"-n", "-l"}), "sudo -l: ERROR: " + c.message)
            << c.message;
    }
}

TEST_F(RunnerTest, SudoModeRunsTheCommandThroughSudoN) {
    fakeSudo();
    script("args", "printf '[%s]' \"$@\"");
    const Runner runner = makeRunner(true);
    EXPECT_EQ(runner.tryRun("args", "args", {"x y", "-n"}), "[x y][-n]");
    EXPECT_EQ(readFile(file("sudo.args")), "-n\nargs\nx y\n-n\n");

    std::filesystem::remove(file("sudo.args"));
    EXPECT_EQ(runner.tryRunRaw("args", "args", {"z"}), "[z]");
    EXPECT_EQ(runner.runWithSudo(false, "args", {"w"}).output, "[w]");
    EXPECT_FALSE(std::filesystem::exists(file("sudo.args")));
}

TEST_F(RunnerTest, SudoRefusalOutranksTheDeadline) {
    script("sudo", "echo 'sudo: a password is required' >&2\nsleep 30");
    const Runner runner = makeRunner(true, 300ms);
    EXPECT_EQ(runner.tryRun("L", "lscpu", {}), "L" + std::string(refusedText));
}

TEST_F(RunnerTest, MissingSudoIsAnOrdinaryStartFailure) {
    const Runner runner = makeRunner(true);
    ::setenv("PATH", m_dir.c_str(), 1);
    EXPECT_EQ(runner.tryRun("L", "lscpu", {}),
              "L: ERROR: cannot start \"sudo\": not found in the search path");
}

}  // namespace
}  // namespace telvix::profile
