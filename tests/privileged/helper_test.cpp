// The helper as pkexec starts it, called directly: what it refuses, and what it does.
#include "privileged/helper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../profile/script_folder.h"
#include "privileged/answer.h"
#include "privileged/request.h"
#include "process/pid_parse.h"
#include "profile/process.h"
#include "profile/runner.h"

namespace telvix::privileged {
namespace {

using Args = std::vector<std::string>;

// As pkexec would start it for the user running the tests.
profile::ProcessOutcome runHelper(const Args& args, const char* pkexecUid = nullptr) {
    // Without a given value the caller is the user running the tests; a test passes its own to see
    // a malformed one refused.
    const std::string uid = pkexecUid ? pkexecUid : std::to_string(::getuid());
    ::setenv("PKEXEC_UID", uid.c_str(), 1);
    Args argv{TELVIX_HELPER};
    argv.insert(argv.end(), args.begin(), args.end());
    // The variable is set just for this run and removed after it, so no later test inherits it.
    // The deadline of 60 seconds ends a helper that hangs.
    auto outcome = profile::runProcess(
        argv, {}, std::chrono::steady_clock::now() + std::chrono::seconds(60), {});
    ::unsetenv("PKEXEC_UID");
    return outcome;
}

// Its checks do not stop the test, and a malformed answer comes back as an empty list. Callers
// therefore assert the number of frames before they index them.
std::vector<Frame> framesOf(const profile::ProcessOutcome& outcome) {
    EXPECT_EQ(outcome.end, profile::ProcessOutcome::End::Exited);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    auto frames = parseAnswer(outcome.out);
    EXPECT_TRUE(frames) << frames.error();
    return frames ? *frames : std::vector<Frame>{};
}

// A child that waits for a signal; killed and reaped with the object unless a test did.
class Child {
public:
    Child() {
        m_pid = ::fork();
        // The child stays in this loop and so never returns into the test program, where it would
        // run the remaining tests a second time.
        if (m_pid == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    ~Child() {
        // Once the child is reaped its PID may belong to another process, so neither call may be
        // made then. SIGKILL also ends a child that a test has left stopped.
        if (!m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Two copies would both kill and reap the same PID, the second perhaps after it had been
    // reused.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // Read from the same field of stat that a request is checked against; 0 when the stat cannot
    // be read or parsed.
    std::uint64_t startTicks() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        const auto stat = process::parseStat(std::string{std::istreambuf_iterator<char>(in), {}});
        return stat ? stat->startTicks : 0;
    }
    // The signal that ended the child; 0 when it still runs.
    int endedBy(bool wait) {
        // With wait the call blocks until the child has ended; without it WNOHANG makes waitpid
        // return 0 for a running child. A child that exited by itself gives -1, so it cannot be
        // taken for one still running.
        int status = 0;
        if (::waitpid(m_pid, &status, wait ? 0 : WNOHANG) != m_pid) {
            return 0;
        }
        // Tells the destructor that the PID is no longer this object's to signal.
        m_reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

TEST(Helper, RefusesAnythingOutsideItsRequestsWithExitStatusTwo) {
    const std::string self = std::to_string(::getpid());
    // The requests differ from valid ones in a single respect where they can, so that a refusal
    // points at one rule. Numbers have one accepted spelling: "+5", "-0" and a leading zero are
    // refused although their values are in range. 18446744073709551616 is 2 to the power of 64,
    // one more than 64 bits hold, and would turn into 0 if it wrapped.
    const struct {
        const char* name;
        Args args;
        const char* pkexecUid = nullptr;
    } cases[] = {
        {"no request", {}},
        {"an unknown request", {"shell", "id"}},
        {"a request in other case", {"PROFILE", "uname"}},
        {"profile without rows", {"profile"}},
        {"a program path", {"profile", "/bin/sh"}},
        {"a tool outside the list", {"profile", "bash"}},
        {"a row's title instead of its name", {"profile", "ip addr"}},
        {"a row run as the user", {"profile", "sudo-l"}},
        {"a row with arguments of its own", {"profile", "uname", "-n"}},
        {"a row twice", {"profile", "uname", "lscpu", "uname"}},
        {"an empty row name", {"profile", ""}},
        {"a process request without its action", {"process"}},
        {"an unknown process action", {"process", "kill", self, "1", "TERM"}},
        {"a signal outside the four", {"process", "signal", self, "1", "HUP"}},
        {"a signal by number", {"process", "signal", self, "1", "15"}},
        {"a signal in lower case", {"process", "signal", self, "1", "term"}},
        {"a PID of zero", {"process", "signal", "0", "1", "TERM"}},
        {"a negative PID (a process group)", {"process", "signal", "-1", "1", "TERM"}},
        {"a PID with a plus sign", {"process", "signal", "+" + self, "1", "TERM"}},
        {"a PID with a leading zero", {"process", "signal", "0" + self, "1", "TERM"}},
        {"a PID past its type", {"process", "signal", "99999999999", "1", "TERM"}},
        {"a PID with trailing text", {"process", "signal", self + "x", "1", "TERM"}},
        {"a start time with a sign", {"process", "signal", self, "-1", "TERM"}},
        {"a start time past 64 bits", {"process", "signal", self, "18446744073709551616", "TERM"}},
        {"a missing value", {"process", "signal", self, "1"}},
        {"an extra argument", {"process", "signal", self, "1", "TERM", "KILL"}},
        {"a nice value above 19", {"process", "nice", self, "1", "20"}},
        {"a nice value below -20", {"process", "nice", self, "1", "-21"}},
        {"a nice value of minus zero", {"process", "nice", self, "1", "-0"}},
        {"a nice value with a plus sign", {"process", "nice", self, "1", "+5"}},
        {"a caller that is not a user ID", {"profile", "uname"}, "root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runHelper(c.args, c.pkexecUid);
        EXPECT_EQ(outcome.end, profile::ProcessOutcome::End::Exited);
        EXPECT_EQ(outcome.code, 2);
        // A refusal writes no frame at all, so a client cannot mistake a part of one for an
        // answer.
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("refused: ")) << outcome.err;
    }
}

TEST(Helper, SignalsOnlyTheProcessWhoseStartTimeMatches) {
    Child child;
    const std::string pid = std::to_string(child.pid());
    const std::string start = std::to_string(child.startTicks());
    // The smallest possible mismatch, one clock tick, has to be enough for the helper to leave the
    // process alone.
    const std::string later = std::to_string(child.startTicks() + 1);

    auto frames = framesOf(runHelper({"process", "signal", pid, later, "KILL"}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tag, "gone");
    // The process name depends on the test binary, so it is taken from the body itself, up to the
    // first space. What is really compared is the rest, for example " (1234) has already ended".
    EXPECT_EQ(frames[0].body, std::string(frames[0].body.substr(0, frames[0].body.find(' '))) +
                                  " (" + pid + ") has already ended");
    // Asks without waiting: 0 says that the KILL above was not delivered.
    EXPECT_EQ(child.endedBy(false), 0);

    frames = framesOf(runHelper({"process", "signal", pid, start, "TERM"}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Frame{"done", ""}));
    // Waits, because the child may end a moment after the helper has answered.
    EXPECT_EQ(child.endedBy(true), SIGTERM);

    frames = framesOf(runHelper({"process", "signal", "1", "0", "TERM"}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tag, "protected");
}

// A process that ends between the open of its stat and the read fails the read (ESRCH); a
// stat that is a folder fails it too (EISDIR), which a test can make.
TEST(Helper, AProcessWhoseStatCannotBeReadHasEnded) {
    Child child;
    // Stands in for /proc, so that a stat the kernel would not offer can be put under the child's
    // real PID.
    char pattern[] = "/tmp/telvix-helper-root-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // A folder can be opened for reading, but reading from it fails, so the failure comes after
    // the open as it does for a process that has just ended.
    std::filesystem::create_directories(root + "/" + std::to_string(child.pid()) + "/stat");
    // The PID and start time are the true ones and the signal is KILL, so the child would not
    // survive if the helper went on despite the failed read.
    const auto request = parseRequest(Args{"process", "signal", std::to_string(child.pid()),
                                           std::to_string(child.startTicks()), "KILL"});
    ASSERT_TRUE(request);
    std::string answer;
    // Collects the frames in place of the helper's output; true reports that the frame was taken.
    const auto keep = [&](std::string_view frame) {
        answer += frame;
        return true;
    };
    // Called in this process and not through runHelper, since the other root is passed as an
    // argument here.
    EXPECT_NO_THROW(carryOut(*request, keep, {}, root.c_str()));
    std::filesystem::remove_all(root);
    const auto frames = parseAnswer(answer);
    ASSERT_TRUE(frames && frames->size() == 1u) << answer;
    EXPECT_EQ((*frames)[0].tag, "gone");
    EXPECT_EQ(child.endedBy(false), 0);
}

// Gives the state letter of stat, such as Z for a zombie, or a question mark when the stat cannot
// be read or parsed.
char stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const auto stat = process::parseStat(std::string{std::istreambuf_iterator<char>(in), {}});
    return stat ? stat->state : '?';
}

TEST(Helper, StopsAndContinuesAndNamesAZombieAsExited) {
    Child child;
    const std::string pid = std::to_string(child.pid());
    const std::string start = std::to_string(child.startTicks());
    EXPECT_EQ(framesOf(runHelper({"process", "signal", pid, start, "STOP"})),
              (std::vector<Frame>{{"done", ""}}));
    siginfo_t info{};
    // Blocks until the stop has taken effect. WNOWAIT leaves the event in place, so the child is
    // observed without being reaped.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WSTOPPED | WNOWAIT), 0);
    EXPECT_EQ(info.si_code, CLD_STOPPED);
    EXPECT_EQ(framesOf(runHelper({"process", "signal", pid, start, "CONT"})),
              (std::vector<Frame>{{"done", ""}}));
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WCONTINUED | WNOWAIT), 0);
    EXPECT_EQ(info.si_code, CLD_CONTINUED);

    ::kill(child.pid(), SIGKILL);
    // WNOWAIT matters most here: the ended child stays a zombie, keeping its PID and its stat,
    // until the Child object reaps it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(stateOf(child.pid()), 'Z');
    // The PID and the start time still match, so the answer is not "gone"; the process is there
    // but has already exited.
    const auto frames = framesOf(runHelper({"process", "signal", pid, start, "TERM"}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tag, "exited");
}

TEST(Helper, SetsTheNiceValueOnlyOfTheProcessWhoseStartTimeMatches) {
    Child child;
    const std::string pid = std::to_string(child.pid());
    const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(child.pid()));
    // One step up from the current value, for example 0 to 1, because raising a nice value needs
    // no privilege while lowering it may. At 19, the highest value, it stays as it is.
    const int wanted = before < 19 ? before + 1 : 19;

    auto frames =
        framesOf(runHelper({"process", "nice", pid, std::to_string(child.startTicks() + 1), "19"}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tag, "gone");
    // The refused request asked for 19, so an unchanged value shows it was not applied, provided
    // the child did not start at 19.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(child.pid())), before);

    frames = framesOf(runHelper(
        {"process", "nice", pid, std::to_string(child.startTicks()), std::to_string(wanted)}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Frame{"done", ""}));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(child.pid())), wanted);
}

// Rows as flooded as the runner lets them be, under the longest tags: the whole answer still
// fits the one stream the client reads, and a cut row says so at a character boundary.
TEST(AnswerBudget, KeepsTheWholeAnswerWithinWhatTheClientReads) {
    std::string accented;
    // Each turn adds one character of two bytes, so the text fills the stream limit by itself.
    for (std::size_t i = 0; i < profile::streamLimit / 2; ++i) {
        accented += "\xC3\xA9";
    }
    // The first row fits whole, the second has to be cut to what the first has left, and the third
    // finds next to nothing left even for three bytes.
    const std::string texts[] = {std::string(10u << 20, 'a'), accented, "xyz"};
    const std::string tag(maxTagSize, 't');
    AnswerBudget budget(std::size(texts));
    std::string answer;
    std::vector<std::string> fitted;
    for (const std::string& text : texts) {
        // The rows go through the budget in the order of the answer, because what one takes is
        // missing for those after it.
        fitted.push_back(budget.fit(text));
        appendFrame(answer, tag, fitted.back());
    }
    // Measured on the complete answer, so the tags, lengths and line ends count towards the limit
    // as well.
    EXPECT_LE(answer.size(), profile::streamLimit);
    ASSERT_TRUE(parseAnswer(answer));
    EXPECT_EQ(fitted[0], texts[0]);
    // A cut row ends in this line, set apart by a line end of its own; taking off its size gives
    // the bytes kept of the text.
    const std::string cutLine = "\n" + std::string(profile::truncatedLine);
    ASSERT_TRUE(fitted[1].ends_with(cutLine));
    const std::size_t kept = fitted[1].size() - cutLine.size();
    EXPECT_GT(kept, 5u << 20);
    // All characters of this text are two bytes long, so an odd count would mean that half of one
    // was kept.
    EXPECT_EQ(kept % 2, 0u) << "a character was cut in two";
    // What the cut left over, at most one byte here.
    EXPECT_TRUE(fitted[2].ends_with(cutLine));
    EXPECT_LE(fitted[2].size(), cutLine.size() + 1);
}

using HelperProfile = profile::testing::ScriptFolderTest;

// The caller's PATH leads to a uname of its own; the helper runs the system's.
TEST_F(HelperProfile, RunsTheRowsAskedForWithTheSystemsToolsOnly) {
    script("uname", "echo planted");
    script("lscpu", "echo planted");
    // The frames have to come back in the order asked for; the checks below rely on it.
    const auto frames = framesOf(runHelper({"profile", "uname", "dmidecode-bios"}));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].tag, "uname");
    EXPECT_EQ(frames[1].tag, "dmidecode-bios");

    // Runs the same command directly for comparison. PATH is changed after the helper has run, so
    // the helper still met the planted tools while this runner does not.
    profile::Runner systemOnly;
    systemOnly.SystemFolders = {};
    ::setenv("PATH", "/usr/bin:/bin", 1);
    EXPECT_EQ(frames[0].body, systemOnly.tryRun("uname", "uname", {"-a"}));
    // Equality alone would also hold if both runs had failed with the same text; this asks for
    // real output of uname.
    EXPECT_NE(frames[0].body.find("Linux"), std::string::npos);
    // Present or not, root or not: the row reads as the runner's text for it.
    EXPECT_FALSE(frames[1].body.empty());
}

}  // namespace
}  // namespace telvix::privileged
