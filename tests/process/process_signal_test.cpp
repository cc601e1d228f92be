/*
 * Forks real child processes, points sendSignal, setNice and checkTarget at them, and checks both
 * the returned result and what the kernel shows afterwards. The Child helper forks, waits until
 * the child is set up, and hands out a key made of the PID and the start ticks read from /proc.
 * Tests use that key as it is, or move its start ticks by one to stand for another process under
 * the same PID. Where a signal must not go out, the test then looks at how the child ends, or that
 * it still runs. The key has to be taken before the child is reaped, because its /proc entry goes
 * away with it.
 */
#include "process/process_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "process/pid_parse.h"

namespace telvix::process {
namespace {

// A PID with no /proc entry leaves the stream unopened, so parseStat gets an empty string; callers
// test the optional before they use it.
std::optional<StatFields> statOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    return parseStat(std::string{std::istreambuf_iterator<char>(in), {}});
}

// A child that waits for a signal; killed and reaped with the object unless a test did.
// Constructed once the child is ready.
class Child {
public:
    // The pipe serves as a ready flag and no byte is ever written to it. The child closes its
    // write end once SIGTERM is set up, and the parent's read then sees end of file. Without this
    // wait a SIGTERM could arrive before SIG_IGN is in place and end a child that was meant to
    // survive it.
    explicit Child(bool ignoreTerminate = false, bool exitAtOnce = false) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        m_pid = ::fork();
        // This branch never leaves the constructor: the child exits or pauses for good, so the
        // copy of the test program does not go on to run tests.
        if (m_pid == 0) {
            if (ignoreTerminate) {
                ::signal(SIGTERM, SIG_IGN);
            }
            ::close(ready[1]);
            // The exited child stays a zombie until the parent waits for it. _exit skips the exit
            // handlers and stream buffers copied from the test program.
            if (exitAtOnce) {
                ::_exit(0);
            }
            // pause returns after a signal handler has run, hence the loop.
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        // The parent's own write end is closed by now; left open, it would keep the read below
        // from ever reaching end of file. Only an interrupted read is repeated.
        char ignored;
        while (::read(ready[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~Child() {
        // Once reaped, the PID may belong to a new process, which the kill would hit. A PID of -1
        // must not get here either, as kill would take it for every process it may signal. SIGKILL
        // also ends a child that is stopped or ignores SIGTERM.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Two copies would both kill and reap the same PID.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // The start ticks fall back to 0 when stat cannot be read, so a key taken after the reaping no
    // longer identifies the child.
    ProcessKey key() const { return {m_pid, stat() ? stat()->startTicks : 0}; }
    std::optional<StatFields> stat() const { return statOf(m_pid); }
    // Waits until the kernel shows the child in state, up to a minute.
    bool reaches(char state) const {
        // A signal takes effect some time after kill returns, so the state is polled every 10 ms.
        // The steady clock keeps the limit independent of changes to the system time.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (const auto now = stat(); now && now->state == state) {
                return true;
            }
            ::usleep(10'000);
        }
        return false;
    }
    // The signal that ended the child, or 0 when it is still running.
    int endedBy() {
        int status = 0;
        // With WNOHANG a child that has not ended gives 0 here, and so does a stopped one, since
        // WUNTRACED is not asked for.
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return 0;
        }
        m_reaped = true;
        // A child that exited by itself gives -1, which keeps it apart from 0 for still running.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    // Blocks until the child has ended and returns the same values as endedBy, except that 0 does
    // not stand for a running child. It reaps the child, so the destructor then leaves the PID
    // alone.
    int waitForEnd() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

private:
    // Stays -1 when the pipe could not be made, and the destructor then does nothing.
    pid_t m_pid = -1;
    bool m_reaped = false;
};

TEST(SendSignal, EndsAndKillsTheProcessItNames) {
    Child polite;
    ASSERT_TRUE(sendSignal("/proc", polite.key(), "polite", Signal::Terminate));
    EXPECT_EQ(polite.waitForEnd(), SIGTERM);

    // This child ignores SIGTERM, so sendSignal succeeding says that the signal was sent, not that
    // the process ended.
    Child stubborn(true);
    const auto key = stubborn.key();
    // Zero would mean that stat was not read and the key does not name this child.
    ASSERT_NE(key.startTicks, 0u);
    ASSERT_TRUE(sendSignal("/proc", key, "stubborn", Signal::Terminate));
    // A fatal signal decides the end when it is sent, so this end is the kill's own.
    ASSERT_TRUE(sendSignal("/proc", key, "stubborn", Signal::Kill));
    EXPECT_EQ(stubborn.waitForEnd(), SIGKILL);
}

TEST(SendSignal, StopLeavesTheProcessStoppedAndContinueBringsItBack) {
    Child child;
    ASSERT_TRUE(sendSignal("/proc", child.key(), "sleeper", Signal::Stop));
    // Seeing 'T' first is what gives the later 'S' its meaning: the child also sleeps in pause
    // before the stop, so 'S' alone would prove nothing.
    EXPECT_TRUE(child.reaches('T'));
    ASSERT_TRUE(sendSignal("/proc", child.key(), "sleeper", Signal::Continue));
    EXPECT_TRUE(child.reaches('S'));
    EXPECT_EQ(child.endedBy(), 0);
}

TEST(SendSignal, AZombieHasExitedAndWaitsForItsParent) {
    Child zombie(false, true);
    // The child may still be running just after the constructor returns. As a zombie it keeps its
    // PID and stat until the destructor reaps it, so its key still matches and the refusal is
    // about the exit, not the identity.
    ASSERT_TRUE(zombie.reaches('Z'));
    // The parent's name comes from this program's own stat, so the expected text does not depend
    // on what the test binary is called.
    const auto self = statOf(::getpid());
    ASSERT_TRUE(self);
    const std::string expected = "quick (" + std::to_string(zombie.pid()) +
                                 ") has already exited and waits for its parent " + self->comm +
                                 " (" + std::to_string(::getpid()) + ") to collect it";
    // kill reports success for a zombie though nothing happens, so the error has to come from
    // looking at the process state.
    for (const auto signal : {Signal::Terminate, Signal::Kill, Signal::Stop}) {
        const auto result = sendSignal("/proc", zombie.key(), "quick", signal);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, SignalError::Kind::Exited);
        EXPECT_EQ(result.error().message, expected);
    }
    const auto check = checkTarget("/proc", zombie.key(), "quick");
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error().message, expected);
}

TEST(SetNice, ARaisedNiceValueShowsInStat) {
    Child child;
    // Raising the nice value needs no privilege, whereas lowering it can, so the test also works
    // for an ordinary user.
    ASSERT_TRUE(setNice("/proc", child.key(), "sleeper", 7));
    ASSERT_TRUE(child.stat());
    EXPECT_EQ(child.stat()->nice, 7);

    // The same PID with a start one tick later stands for a process that took over the number. The
    // refused call asks for 12, so a value still at 7 shows that it changed nothing.
    auto reused = child.key();
    ++reused.startTicks;
    const auto result = setNice("/proc", reused, "sleeper", 12);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SignalError::Kind::Gone);
    EXPECT_EQ(child.stat()->nice, 7);
}

TEST(SendSignal, NeverSignalsAnotherProcessUnderTheSamePid) {
    Child child;
    auto key = child.key();
    // One tick off is enough: the PID is alive, but it is not the process the key names.
    ++key.startTicks;
    const auto result = sendSignal("/proc", key, "sleeper", Signal::Kill);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SignalError::Kind::Gone);
    EXPECT_EQ(result.error().message,
              "sleeper (" + std::to_string(child.pid()) + ") has already ended");
    // Had the kill gone out, it and not this later signal would have ended the child.
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.waitForEnd(), SIGTERM);
}

// A process that ends between the open of its stat and the read fails the read (ESRCH); a
// stat that is a folder fails it too (EISDIR), which a test can make.
TEST(SendSignal, AStatThatCannotBeReadIsAProcessThatHasEnded) {
    Child child;
    // Taken from the real /proc; the root built below holds only a folder where the stat file
    // would be.
    const auto key = child.key();
    char pattern[] = "/tmp/telvix-signal-root-XXXXXX";
    // mkdtemp writes the unique name over the X characters, so pattern has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / std::to_string(child.pid()) / "stat");
    // The outer optional stays empty if sendSignal throws, so the check below fails instead of
    // reading a result that was never set.
    std::optional<std::expected<void, SignalError>> result;
    EXPECT_NO_THROW(result = sendSignal(root, key, "x", Signal::Kill));
    // Removed before the ASSERT, which would leave the test early and the folder behind.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ((*result).error().kind, SignalError::Kind::Gone);
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.waitForEnd(), SIGTERM);  // no kill went out
}

TEST(SendSignal, AnEndedProcessIsGone) {
    ProcessKey key;
    {
        Child child;
        key = child.key();
        ::kill(child.pid(), SIGKILL);
        // Reaping removes the /proc entry, which is why the result is Gone here and Exited for a
        // zombie.
        child.waitForEnd();
    }
    const auto result = sendSignal("/proc", key, "done", Signal::Terminate);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SignalError::Kind::Gone);
}

TEST(SendSignal, RefusesTheFirstProcessThisProgramAndProcessGroups) {
    struct Case {
        pid_t pid;
        SignalError::Kind kind;
        std::string message;
    };
    const std::string self = std::to_string(::getpid());
    const Case cases[] = {
        {1, SignalError::Kind::Protected, "x (1) starts and ends the system"},
        {::getpid(), SignalError::Kind::Protected, "x (" + self + ") is this program itself"},
        // kill() would take these for this program's group and every process there is.
        {0, SignalError::Kind::Failed, "x (0) is not a process"},
        {-1, SignalError::Kind::Failed, "x (-1) is not a process"},
    };
    for (const auto& c : cases) {
        // PIDs 0 and -1 have no stat of their own, so they borrow the start ticks of process 1.
        SCOPED_TRACE(c.pid);
        // A start time that would match, so only the refusal stops the signal.
        const auto stat = statOf(c.pid > 0 ? c.pid : 1);
        // checkTarget has to refuse the same targets without sending anything.
        EXPECT_FALSE(checkTarget("/proc", {c.pid, stat ? stat->startTicks : 0}, "x"));
        const auto result =
            sendSignal("/proc", {c.pid, stat ? stat->startTicks : 0}, "x", Signal::Terminate);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(result.error().message, c.message);
    }
}

// As root, a child that gave up root tries to end another child of ours.
TEST(SendSignal, AnotherUsersProcessGetsAClearMessage) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    Child target;
    const auto key = target.key();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t tryer = ::fork();
    // Test assertions made in this child would not reach the parent's results, so it reports
    // through the pipe and its exit status: 0 for NotAllowed, 1 for another result, 2 when root
    // could not be given up, 3 when the write failed.
    if (tryer == 0) {
        ::close(pipeFds[0]);
        // The group goes first, because after setuid the process may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const auto result = sendSignal("/proc", key, "target", Signal::Terminate);
        const std::string message = result ? "sent" : result.error().message;
        const bool notAllowed = !result && result.error().kind == SignalError::Kind::NotAllowed;
        if (::write(pipeFds[1], message.data(), message.size()) < 0) {
            ::_exit(3);
        }
        ::_exit(notAllowed ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char chunk[256];
    // Reads until end of file, which comes once the child has exited, as the parent has closed its
    // own write end.
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
        message.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(tryer, &status, 0);
    EXPECT_EQ(message, "Not allowed to end target (" + std::to_string(target.pid()) +
                           "): Operation not permitted");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Zero means the target still runs, so the refused signal did not reach it.
    EXPECT_EQ(target.endedBy(), 0);
}

}  // namespace
}  // namespace telvix::process
