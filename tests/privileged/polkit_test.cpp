// Through pkexec and a real polkit daemon on a bus of its own (scripts/private-polkit.sh), whose
// rules let the test user collect the profile and never signal another user's process.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "privileged/client.h"
#include "process/pid_parse.h"
#include "profile/process.h"
#include "profile/runner.h"

namespace telvix::privileged {
namespace {

constexpr const char* testUser = "telvix-polkit-test";

// GTEST_SKIP and a failed ASSERT in SetUp both keep the test body from running, so asTestUser is
// reached only once m_uid and m_gid hold the test user's IDs and not their initial 0, which is
// root.
class PolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("TELVIX_POLKIT_SKIP")) {
            GTEST_SKIP() << reason;
        }
        if (std::getenv("TELVIX_PRIVATE_POLKIT") == nullptr) {
            GTEST_SKIP() << "runs only through scripts/private-polkit.sh";
        }
        // getpwnam returns storage that a later call may overwrite, so the two IDs are copied out
        // at once.
        const passwd* user = ::getpwnam(testUser);
        ASSERT_NE(user, nullptr);
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
    }

    // What work returns, run in a child process as the test user.
    std::string asTestUser(const std::function<std::string()>& work) const {
        int fds[2];
        if (::pipe(fds) != 0) {
            return "no pipe";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // The user ID goes last: once setuid has given up root, the process may no longer
            // change its groups. Exit code 3 marks a failed drop, 4 an incomplete write.
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0) {
                ::_exit(3);
            }
            const std::string result = work();
            const bool written = ::write(fds[1], result.data(), result.size()) ==
                                 static_cast<ssize_t>(result.size());
            ::_exit(written ? 0 : 4);
        }
        ::close(fds[1]);
        std::string result;
        char chunk[4096];
        // Reading comes before waitpid, because a child whose result is larger than the pipe holds
        // blocks in write until someone reads. The loop ends at end of file, which needs the
        // parent's own copy of the write end closed first.
        for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) {
            result.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that was killed by a signal or left with 3 or 4 fails the test here, whatever
        // text came through.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return result;
    }

    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

const profile::Command* row(std::string_view name) {
    const auto& table = profile::commandTable();
    return &*std::ranges::find(table, name, &profile::Command::name);
}

// Turns an error into text that fits through the pipe of asTestUser. The kind goes in as its
// number, so two descriptions are equal only if kind and message both are.
std::string described(const ActionError& error) {
    return "error " + std::to_string(static_cast<int>(error.kind)) + ": " + error.message;
}

TEST_F(PolkitTest, TheAllowedActionRunsTheRowsAsRoot) {
    const std::string answer = asTestUser([] {
        const profile::Command* const rows[] = {row("id"), row("uname")};
        const auto texts = collectRows(Helper{.path = TELVIX_HELPER}, rows);
        return texts ? (*texts)[0] + "\n--\n" + (*texts)[1] : described(texts.error());
    });
    const profile::Runner direct;
    EXPECT_EQ(answer,
              direct.tryRun("id", "id", {}) + "\n--\n" + direct.tryRun("uname", "uname", {"-a"}));
    // Comparing with the direct run alone would also pass if both sides gave the same wrong text.
    // This pins the answer to root.
    EXPECT_TRUE(answer.starts_with("uid=0(root)")) << answer;
}

TEST_F(PolkitTest, TheDeniedActionIsRefusedAndTheProcessRuns) {
    // Forked from the test process itself, before asTestUser drops to the test user, so the target
    // belongs to another user. pause returns after a handled signal, hence the loop.
    const pid_t target = ::fork();
    if (target == 0) {
        for (;;) {
            ::pause();
        }
    }
    std::ifstream in("/proc/" + std::to_string(target) + "/stat");
    const auto stat = process::parseStat(std::string{std::istreambuf_iterator<char>(in), {}});
    ASSERT_TRUE(stat);
    // The start time goes with the PID so that the key names this process and not a later one
    // given the same number.
    const process::ProcessKey key{target, stat->startTicks};

    const std::string answer = asTestUser([&key] {
        const auto ended = signalProcess(Helper{.path = TELVIX_HELPER}, key, process::Signal::Kill);
        return ended ? std::string("signalled") : described(ended.error());
    });
    EXPECT_EQ(answer, described({ActionError::Kind::Refused, "authentication refused"}));
    int status = 0;
    // With WNOHANG, 0 means the child exists and has not ended; a killed one would give its PID.
    // The real kill and the reaping follow only after this check.
    EXPECT_EQ(::waitpid(target, &status, WNOHANG), 0) << "the process was signalled";
    ::kill(target, SIGKILL);
    ::waitpid(target, nullptr, 0);
}

TEST_F(PolkitTest, PolkitListsBothActionsForTheHelper) {
    for (const char* action :
         {"io.telvix.telvix.collect-profile", "io.telvix.telvix.manage-process"}) {
        SCOPED_TRACE(action);
        const auto listed = profile::runProcess(
            {"pkaction", "--action-id", action, "--verbose"}, {"/usr/bin", "/bin"},
            std::chrono::steady_clock::now() + std::chrono::seconds(30), {});
        EXPECT_EQ(listed.code, 0) << listed.err;
        // pkexec chooses the action by this annotation, so the path has to be the very one the
        // other tests pass as Helper::path.
        EXPECT_NE(
            listed.out.find(std::string("org.freedesktop.policykit.exec.path -> ") + TELVIX_HELPER),
            std::string::npos)
            << listed.out;
        // An administrator has to authenticate, and polkit remembers that for a short while. The
        // spaces are pkaction's own column padding.
        EXPECT_NE(listed.out.find("implicit active:   auth_admin_keep"), std::string::npos)
            << listed.out;
    }
}

}  // namespace
}  // namespace telvix::privileged
