/*
 * Starts small shell scripts through Runner and checks the row or result that comes back. A test
 * writes its scripts into the fixture's own folder, which stands first on PATH, so a bare name
 * finds the script, and a script named sudo takes the place of the real one. Where a run must
 * leave no process behind, the script writes a pid to a file in that folder, and the test checks
 * that process after the run. tryRun gives one text with the output and a labelled error line; run
 * gives the same outcome as separate fields.
 */
#include "profile/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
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

#include "common/open_file_limit.h"
#include "common/unique_fd.h"
#include "script_folder.h"

namespace telvix::profile {
namespace {

using testing::endsSoon;
using testing::readPid;

using namespace std::chrono;

// Follows the row's label directly, without the "ERROR:" of other failures, so label L gives "L:
// sudo required ...".
constexpr std::string_view refusedText =
    ": sudo required (run `sudo -v` in a terminal, then Refresh)";

// A file that cannot be opened gives an empty string, so a comparison with expected text fails
// instead of throwing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A zero timeout selects the runner's default of two seconds, and a default stop token can never
// be triggered, so a test passes just what it is about.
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
    // there is one, reports a program it cannot find as sudo does, or runs what it was given.
    void fakeSudo() const {
        // The arguments are saved before anything can fail, so they can be read after a refusal
        // too. shift drops the -n in front, which makes $1 the tool. exec then puts the tool in
        // the shell's place, so its exit status reaches the runner unchanged.
        script("sudo",
               "printf '%s\\n' \"$@\" > \"$DIR/sudo.args\"\n"
               "if [ -f \"$DIR/sudo.msg\" ]; then cat \"$DIR/sudo.msg\" >&2; exit 1; fi\n"
               "shift\n"
               "command -v \"$1\" >/dev/null || { echo \"sudo: $1: command not found\" >&2; exit "
               "1; }\n"
               "exec \"$@\"");
    }
};

// The row is standard output trimmed at both ends. A failure adds a line with the label and the
// trimmed standard error, or the exit status or signal when that is blank: "kept" with "broke" and
// exit 1 gives "kept\nfails: ERROR: broke". When the command succeeds, its standard error is
// dropped.
TEST_F(RunnerTest, TryRunOutcomes) {
    // Trimming leaves the inside alone, so the space that starts the second line of "words" stays,
    // and the wide cases show that it covers multi-byte Unicode spaces. "args" would come out
    // changed if a shell expanded the arguments on the way. In "stdin", cat would hang until the
    // deadline if the child had an open input that never ends.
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
        {"fails", "echo kept; printf '  broke\\n\\n' >&2; exit 1", {}, "kept\nfails: ERROR: broke"},
        {"stopped-unit",
         "printf 'o tor.service - Tor\\n   Active: inactive (dead)\\n'; exit 3",
         {},
         "o tor.service - Tor\n   Active: inactive (dead)\nstopped-unit: ERROR: exit status 3"},
        {"three", "exit 3", {}, "three: ERROR: exit status 3"},
        {"terminated", "kill -TERM $$", {}, "terminated: ERROR: signal: terminated"},
        {"killed", "kill -KILL $$", {}, "killed: ERROR: signal: killed"},
        {"args",
         "printf '[%s]' \"$@\"",
         {"a b", "", "*", "$HOME", "'q'", "; rm x", "`id`"},
         "[a b][][*][$HOME]['q'][; rm x][`id`]"},
        {"stdin", "readlink /proc/self/fd/0; cat", {}, "/dev/null"},
    };
    // A minute rather than the default two seconds, so that a slow machine does not turn an
    // outcome into a deadline error.
    const Runner runner = makeRunner(false, 1min);
    for (const auto& c : cases) {
        script(c.name, c.body);
        EXPECT_EQ(runner.tryRun(c.name, c.name, c.args), c.expected) << c.name;
    }
}

// Three ways to fail before the program runs a line: nothing of that name, a file without
// permission to run, and a file the kernel refuses. A path with a slash reads the same as a bare
// name when nothing is there.
TEST_F(RunnerTest, ProgramsThatCannotStart) {
    // Mode 0644 leaves out the execute bit. The search goes on past such a file, and when no
    // runnable one follows, the row gives the permission as the reason instead of "not found".
    script("plain", "echo never", 0644);
    const Runner runner = makeRunner(false);
    EXPECT_EQ(runner.tryRun("x", "telvix-no-such-tool", {}),
              "x: ERROR: cannot start \"telvix-no-such-tool\": not found in the search path");
    EXPECT_EQ(runner.tryRun("x", file("missing"), {}),
              "x: ERROR: cannot start \"" + file("missing") + "\": not found in the search path");
    EXPECT_EQ(runner.tryRun("x", "plain", {}),
              "x: ERROR: cannot start \"plain\": Permission denied");
    // Found and allowed to run, but no program the kernel knows how to start.
    std::ofstream(file("garbled")) << "neither a script nor a program\n";
    // The temporary stream has closed the file by the end of its statement. Starting a file that
    // is still open for writing fails with a different error.
    ASSERT_EQ(::chmod(file("garbled").c_str(), 0755), 0);
    // Shells and execvp fall back to reading such a file as a shell script; the runner must report
    // the kernel's error instead.
    EXPECT_EQ(runner.tryRun("x", "garbled", {}),
              "x: ERROR: cannot start \"garbled\": Exec format error");
}

TEST_F(RunnerTest, ChildGetsOnlyTheStandardStreams) {
    // Opened without O_CLOEXEC, so a plain fork and exec would hand it on, and the listing would
    // show one number more.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Below 3 it would stand in for a standard stream and prove nothing about leaks.
    ASSERT_GE(leaked, 3);
    // ls holds one descriptor of its own, on the directory it lists.
    EXPECT_EQ(makeRunner(false).tryRun("ls", "ls", {"/proc/self/fd"}), "0\n1\n2\n3");
    ::close(leaked);
}

// The window raises its own limit of open files for its process lists; the tools it starts get
// the one it was given.
TEST_F(RunnerTest, ToolsStartWithTheOpenFileLimitThisProgramWasGiven) {
    rlimit given{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
    // A soft limit can rise no further than the hard one, so with a hard limit of 256 or less the
    // raise checked below could not happen.
    if (given.rlim_max <= 256) {
        GTEST_SKIP() << "the hard limit of open files leaves no room to raise the soft one";
    }
    // The hard limit stays as it is, because an ordinary user could not raise it again afterwards.
    rlimit low = given;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    common::raiseOpenFileLimit();
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    // Runs while this process still has the raised limit, so 256 can come only from the runner
    // giving the tool the earlier value. The checks wait until the limit is restored, so that a
    // failure cannot leave it changed for later tests.
    const std::string shown = makeRunner(false).tryRun("limit", "sh", {"-c", "ulimit -Sn"});
    ::setrlimit(RLIMIT_NOFILE, &given);
    // Without a real raise, the 256 seen by the tool would prove nothing.
    EXPECT_GT(raised.rlim_cur, 256u);
    EXPECT_EQ(shown, "256");
}

// The tools' texts and numbers are the profile's data: the same whatever the user's language.
TEST_F(RunnerTest, ToolsRunInTheCLocaleWhateverTheUsers) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LANGUAGE", "de:fr", 1);
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ::setenv("TELVIX_KEPT", "yes", 1);
    // The child's environment is captured as text first, and the variables are taken out again
    // before anything is checked.
    const std::string environment = makeRunner(false).tryRun("env", "env", {});
    for (const char* variable : {"LANG", "LANGUAGE", "LC_NUMERIC"}) {
        ::unsetenv(variable);
    }
    ::unsetenv("TELVIX_KEPT");
    std::vector<std::string> locale;
    std::istringstream lines(environment);
    for (std::string line; std::getline(lines, line);) {
        // The prefix LANG also catches LANGUAGE, which message translation reads separately.
        if (line.starts_with("LANG") || line.starts_with("LC_")) {
            locale.push_back(line);
        }
    }
    // Exactly one entry: the user's settings are removed, not merely outranked by LC_ALL.
    EXPECT_EQ(locale, std::vector<std::string>{"LC_ALL=C.UTF-8"});
    // Variables that have nothing to do with language still reach the tool.
    EXPECT_NE(environment.find("TELVIX_KEPT=yes"), std::string::npos);
}

// Looks at the parts that tryRun joins: output and error are trimmed separately, and a failure or
// deadline does not discard what was printed before it.
TEST_F(RunnerTest, FailureKeepsStandardOutput) {
    script("fails", "echo ' kept '; echo ' broke ' >&2; exit 1");
    script("warns", "echo ' out '; echo warning >&2");
    // The text is out before the wait starts, and exec makes the script itself the sleeping
    // process.
    script("slow", "echo partial\nexec sleep 600");
    const Runner runner = makeRunner(false, 1min);
    const RunResult failed = runner.run("fails", {});
    EXPECT_EQ(failed.output, "kept");
    EXPECT_EQ(failed.error, (RunError{RunError::Kind::Failed, "broke"}));
    // Has a runner of its own because this case must reach its deadline, which would take a minute
    // with the shared one.
    EXPECT_EQ(makeRunner(false, 2s).tryRun("slow", "slow", {}),
              "partial\nslow: ERROR: context deadline exceeded");
    const RunResult succeeded = runner.run("warns", {});
    EXPECT_EQ(succeeded.output, "out");
    EXPECT_EQ(succeeded.error, std::nullopt);
}

// A child that fills one pipe while we wait on the other would never finish.
TEST_F(RunnerTest, LargeOutputOnBothStreams) {
    const std::string mib = "1048576";
    // Standard error is filled completely before standard output starts. A reader that drained
    // standard output first would wait for ever, since the writer blocks once the pipe is full, by
    // default at 64 KiB on Linux. The exit status comes from the argument, so the same output
    // serves a success and a failure.
    script("large", "head -c " + mib + " /dev/zero | tr '\\0' e >&2\n" + "head -c " + mib +
                        " /dev/zero | tr '\\0' o\n" + "exit \"$1\"");
    const Runner runner = makeRunner(false, 1min);
    const RunResult succeeded = runner.run("large", {"0"});
    EXPECT_EQ(succeeded.output, std::string(1048576, 'o'));
    const RunResult failed = runner.run("large", {"1"});
    ASSERT_TRUE(failed.error);
    // The message holds the whole mebibyte: a long standard error is not cut short.
    EXPECT_EQ(failed.error->message, std::string(1048576, 'e'));
    EXPECT_EQ(failed.output, std::string(1048576, 'o'));
}

TEST_F(RunnerTest, DeadlineKillsTheWholeGroup) {
    // A shell without job control leaves a background process in its own group, so this sleep
    // belongs to the group that the deadline must end. $! is its pid.
    script("slow", "sleep 600 &\necho $! > \"$DIR/child.pid\"\nsleep 600");
    const Runner runner = makeRunner(false, 2s);
    const auto started = steady_clock::now();
    EXPECT_EQ(runner.tryRun("slow", "slow", {}), "slow: ERROR: context deadline exceeded");
    // Just the lower bound is checked, as a loaded machine may take much longer than two seconds.
    EXPECT_GE(steady_clock::now() - started, 2s);
    // readPid gives 0 for a missing or empty file, and kill takes pid 0 as the caller's own group,
    // so the pid is checked before it is used.
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    // The sleep is not a child of this process, so the test cannot wait for it and polls instead;
    // a zombie counts as ended.
    EXPECT_TRUE(endsSoon(child));
}

// Zero and negative timeouts fall back to two seconds, while anything positive is taken as given,
// even a single nanosecond. The run afterwards shows that the default is really applied, not just
// reported.
TEST_F(RunnerTest, DefaultTimeoutIsTwoSeconds) {
    const struct {
        nanoseconds given, taken;
    } cases[] = {{0ns, 2s}, {-1s, 2s}, {1ns, 1ns}, {5min, 5min}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeRunner(false, c.given).timeout(), c.taken) << c.given.count();
    }
    script("slow", "sleep 600");
    const auto started = steady_clock::now();
    const RunResult result = makeRunner(false).run("slow", {});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, RunError::Kind::DeadlineExceeded);
    EXPECT_GE(steady_clock::now() - started, 2s);
}

// Something the command left running in the background would keep our pipes open.
TEST_F(RunnerTest, LeftoverChildIsKilledWhenTheCommandExits) {
    // The sleep inherits the output pipe, so the end of the output would not come when the script
    // exits. It is still in the script's group, which lets the runner end it and return "done" as
    // a success.
    script("leaves", "sleep 600 &\necho $! > \"$DIR/child.pid\"\necho done");
    // Waiting for the child or the deadline would show as a deadline error.
    EXPECT_EQ(makeRunner(false, 1min).tryRun("leaves", "leaves", {}), "done");
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsSoon(child));
}

// A tool that moves a process into a session of its own (setsid) does not take it out of the
// run: at the deadline or a stop it ends with the tool, whether the tool still runs or has
// left it holding the output pipes.
TEST_F(RunnerTest, WhatAToolMovesOutOfItsGroupEndsWithTheRun) {
    // The pid file appears only once the process has left the group; a grandchild of the tool
    // when it sleeps itself, a great-grandchild through a shell that waits.
    const std::string escapes =
        "setsid sh -c 'echo $$ > \"$1\"; exec sleep 600' sh \"$DIR/child.pid\"";
    // The recorded pid is that of the sleep, a child of the moved shell, so ending the shell alone
    // would leave it running.
    const std::string escapesDeeper =
        "setsid sh -c 'sleep 600 & echo $! > \"$1\"; wait' sh \"$DIR/child.pid\"";
    // With its streams on /dev/null, the moved process keeps no pipe open that could give it away.
    const std::string quiet = " </dev/null >/dev/null 2>&1";
    // Holds the tool back until the pid is written, so the process has certainly left the group
    // before the tool goes on or exits.
    const std::string waitForIt = "while [ ! -s \"$DIR/child.pid\" ]; do sleep 0.01; done\n";
    // In the first case the tool exits normally, but the moved process holds the pipes, so the run
    // lasts until the deadline and "done" stands above the error. In the others the tool is still
    // running at the end and the moved process is silent, so it has to be found by other means
    // than the pipes or the group.
    const struct {
        const char* name;
        std::string body;
        bool stop;  // a stop rather than the deadline
        const char* expected;
    } cases[] = {
        {"holds the pipes after the tool", escapes + " &\n" + waitForIt + "echo done", false,
         "done\nescapes: ERROR: context deadline exceeded"},
        {"quiet while the tool runs", escapes + quiet + " &\n" + waitForIt + "exec sleep 600",
         false, "escapes: ERROR: context deadline exceeded"},
        {"deeper while the tool runs", escapesDeeper + quiet + " &\n" + waitForIt + "sleep 600",
         false, "escapes: ERROR: context deadline exceeded"},
        {"stopped while the tool runs", escapes + quiet + " &\n" + waitForIt + "sleep 600", true,
         "escapes: ERROR: context canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pid left by the case before would release both the script's waiting loop and the
        // stopper too early.
        std::filesystem::remove(file("child.pid"));
        script("escapes", c.body);
        std::stop_source source;
        // Declared after source, so it is joined before source is destroyed; its thread uses
        // source by reference.
        std::jthread stopper;
        if (c.stop) {
            stopper = std::jthread([&] {
                // The stop is asked for once the pid is there, so it meets a process that has
                // already left the group.
                testing::eventually([&] { return readPid(file("child.pid")) > 0; });
                source.request_stop();
            });
        }
        // A stop case gets ten minutes, so that its end cannot come from the deadline.
        EXPECT_EQ(makeRunner(false, c.stop ? 10min : 2s, source.get_token())
                      .tryRun("escapes", "escapes", {}),
                  c.expected);
        const pid_t child = readPid(file("child.pid"));
        ASSERT_GT(child, 0);
        EXPECT_TRUE(endsSoon(child));
        ::kill(child, SIGKILL);
    }
}

TEST_F(RunnerTest, StopKillsTheRunningCommand) {
    script("slow", "sleep 600 &\necho $! > \"$DIR/child.pid\"\nsleep 600");
    std::stop_source source;
    // With ten minutes to go, a prompt end can only be the work of the stop, and the row says
    // "canceled" instead of "deadline exceeded".
    const Runner runner = makeRunner(false, 10min, source.get_token());
    std::jthread stopper([&] {
        // Waits for the background sleep to exist; a stop before that would not show that the
        // group is ended too.
        testing::eventually([&] { return readPid(file("child.pid")) > 0; });
        source.request_stop();
    });
    EXPECT_EQ(runner.tryRun("slow", "slow", {}), "slow: ERROR: context canceled");
    const pid_t child = readPid(file("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsSoon(child));
}

TEST_F(RunnerTest, StopRequestedBeforeRunsNothing) {
    script("tool", "echo ran");
    // The kernel opens a program to start it, before the program runs a line.
    const common::UniqueFd watch{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
    ASSERT_TRUE(watch);
    // Added after the script is written, because writing it opens the file as well and would leave
    // an event behind.
    ASSERT_GE(::inotify_add_watch(watch.get(), file("tool").c_str(), IN_OPEN), 0);
    std::stop_source source;
    source.request_stop();
    EXPECT_EQ(makeRunner(false, {}, source.get_token()).tryRun("tool", "tool", {}),
              "tool: ERROR: context canceled");
    inotify_event event;
    // The watch is on the file itself, so an event would carry no name and fit the bare struct.
    // With none waiting, the non-blocking read fails at once.
    EXPECT_LT(::read(watch.get(), &event, sizeof event), 0) << "the tool was started";
}

// A refusal is recognised by a piece of text anywhere in sudo's standard error, with its case as
// it stands. sudo's "command not found" for the very tool asked for becomes the ordinary row for a
// missing program, also when it is on a later line; for the longer name lscpu-x it stays plain
// error text.
TEST_F(RunnerTest, SudoRefusalsAreCaseSensitiveSubstrings) {
    fakeSudo();
    const std::string notFound = "L: ERROR: cannot start \"lscpu\": not found in the search path";
    const struct {
        std::string message;
        bool refused;
        std::string sudoRow;  // when not refused
    } cases[] = {
        {"sudo: a password is required", true, ""},
        {"Sorry, user alice may not run sudo on box.", true, ""},
        {"tool says: a password is required\nmore", true, ""},
        {"sudo: lscpu: command not found", false, notFound},
        {"sudo: unable to resolve host box\nsudo: lscpu: command not found", false, notFound},
        {"sudo: lscpu-x: command not found", false, "L: ERROR: sudo: lscpu-x: command not found"},
        {"sudo: unknown user nobody2", false, "L: ERROR: sudo: unknown user nobody2"},
        {"A PASSWORD IS REQUIRED", false, "L: ERROR: A PASSWORD IS REQUIRED"},
        {"Sorry, user alice MAY NOT RUN SUDO on box.", false,
         "L: ERROR: Sorry, user alice MAY NOT RUN SUDO on box."},
        {"SUDO: lscpu: command not found", false, "L: ERROR: SUDO: lscpu: command not found"},
    };
    const Runner sudoOn = makeRunner(true);
    const Runner sudoOff = makeRunner(false);
    for (const auto& c : cases) {
        // Opening the stream empties the file, so each case replaces the message before it; the
        // newline is trimmed from the row.
        std::ofstream(file("sudo.msg")) << c.message << "\n";
        EXPECT_EQ(sudoOn.tryRun("L", "lscpu", {}),
                  c.refused ? "L" + std::string(refusedText) : c.sudoRow)
            << c.message;
        // run reports the same decision as a fixed error value, which callers can compare without
        // reading the text.
        EXPECT_EQ(sudoOn.run("lscpu", {}).error == ErrSudoRequired, c.refused) << c.message;
        // With sudo mode off, or through tryRunRaw, sudo is a program like any other, and even a
        // refusal is shown in its own words.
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
    // The first -n comes from the runner and keeps sudo from asking for a password; the last one
    // is the tool's own argument, passed on behind its name.
    EXPECT_EQ(readFile(file("sudo.args")), "-n\nargs\nx y\n-n\n");

    // With the record gone, its absence below proves that sudo was not started again.
    std::filesystem::remove(file("sudo.args"));
    EXPECT_EQ(runner.tryRunRaw("args", "args", {"z"}), "[z]");
    // The explicit false outranks UseSudo, which is still true here.
    EXPECT_EQ(runner.runWithSudo(false, "args", {"w"}).output, "[w]");
    EXPECT_FALSE(std::filesystem::exists(file("sudo.args")));
}

// sudo prints the refusal and then hangs until the deadline. The row must give the refusal, since
// that is what the user can act on.
TEST_F(RunnerTest, SudoRefusalOutranksTheDeadline) {
    script("sudo", "echo 'sudo: a password is required' >&2\nsleep 600");
    const Runner runner = makeRunner(true, 2s);
    EXPECT_EQ(runner.tryRun("L", "lscpu", {}), "L" + std::string(refusedText));
}

// sudo finds no program: the row reads as it does without sudo, since sudo -v cannot help.
TEST_F(RunnerTest, SudoModeReportsAMissingToolAsNotFound) {
    fakeSudo();
    const std::string expected =
        "L: ERROR: cannot start \"telvix-no-such-tool\": not found in the search path";
    EXPECT_EQ(makeRunner(true).tryRun("L", "telvix-no-such-tool", {}), expected);
    // Shows that the name really went through sudo, so the row is read from sudo's message and not
    // from a search made beforehand.
    EXPECT_EQ(readFile(file("sudo.args")), "-n\ntelvix-no-such-tool\n");
    EXPECT_EQ(makeRunner(false).tryRun("L", "telvix-no-such-tool", {}), expected);
}

// sudo passes SIGTERM on to its command, which may be out of our reach in a session of its
// own (or run as root); the grace ends when sudo does, and is short when it ignores SIGTERM.
TEST_F(RunnerTest, DeadlineEndsWhatSudoStarted) {
    // "forwards" waits with the shell's wait, which a trapped signal interrupts, so the trap runs
    // at once and passes SIGTERM on to the moved process. In "ignores" the sleep inherits the
    // ignored signal, so the grace has to end in a kill.
    const struct {
        std::string name;
        std::string body;
    } cases[] = {
        {"forwards",
         "setsid sh -c 'echo $$ > \"$1\"; exec sleep 600' sh \"$DIR/child.pid\" &\n"
         "trap 'kill -TERM \"$(cat \"$DIR/child.pid\")\"; exit 143' TERM\n"
         "while [ ! -s \"$DIR/child.pid\" ]; do sleep 0.01; done\n"
         "echo $$ > \"$DIR/sudo.pid\"\n"
         "wait"},
        {"ignores", "trap '' TERM\necho $$ > \"$DIR/sudo.pid\"\nsleep 600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Just "forwards" writes this file; left over, it would make the next case look at an old
        // process.
        std::filesystem::remove(file("child.pid"));
        script("sudo", c.body);
        // The grace has an end: a wait for sudo's ten minutes would be a hang.
        EXPECT_EQ(makeRunner(true, 2s).tryRun("L", "lscpu", {}),
                  "L: ERROR: context deadline exceeded");
        const pid_t sudo = readPid(file("sudo.pid"));
        ASSERT_GT(sudo, 0);
        // Checked without polling: by the time tryRun returns, sudo itself must have ended.
        EXPECT_TRUE(testing::isGone(sudo));
        if (std::filesystem::exists(file("child.pid"))) {
            const pid_t child = readPid(file("child.pid"));
            ASSERT_GT(child, 0);
            EXPECT_TRUE(endsSoon(child));
            ::kill(child, SIGKILL);
        }
    }
}

TEST_F(RunnerTest, MissingSudoIsAnOrdinaryStartFailure) {
    const Runner runner = makeRunner(true);
    ::setenv("PATH", m_dir.c_str(), 1);
    // PATH now holds nothing but the test's folder, where no sudo script was written. The row
    // names sudo, the program that could not be started, and not lscpu. TearDown puts PATH back.
    EXPECT_EQ(runner.tryRun("L", "lscpu", {}),
              "L: ERROR: cannot start \"sudo\": not found in the search path");
}

}  // namespace
}  // namespace telvix::profile
