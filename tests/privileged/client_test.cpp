// The client and the profile collection through a stand-in for pkexec, which runs the helper
// as the user (or answers as pkexec does when it will not).
#include "privileged/client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../profile/script_folder.h"
#include "privileged/profile_collection.h"
#include "process/pid_parse.h"

namespace telvix::privileged {
namespace {

class PrivilegedClient : public profile::testing::ScriptFolderTest {
protected:
    // A pkexec that records each run and then does what body says; "$@" is the helper's command
    // line, without pkexec's own option.
    Helper standIn(const std::string& body) const {
        script("pkexec",
               "[ \"$1\" = --disable-internal-agent ] || exit 99\nshift\n"
               "echo run >>\"$DIR/runs\"\n" +
                   body);
        return {.pkexec = file("pkexec"), .path = TELVIX_HELPER};
    }
    // Sets the variable in which pkexec names its caller. The exec replaces the shell, so the
    // helper's output and exit status reach the client unchanged.
    Helper runningTheHelper() const { return standIn("PKEXEC_UID=$(id -u) exec \"$@\""); }

    int runs() const {
        std::ifstream in(file("runs"));
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }
};

// The name has to be in the table, because the result of the search is dereferenced as it is.
const profile::Command* row(std::string_view name) {
    const auto& table = profile::commandTable();
    return &*std::ranges::find(table, name, &profile::Command::name);
}

TEST_F(PrivilegedClient, CollectsThePrivilegedRowsInOneRunAndTheRestAsTheUser) {
    // This sudo prints its arguments instead of running anything, which shows in the report how
    // the row was started.
    script("sudo", "echo \"sudo as the user: $*\"");
    const profile::Report report =
        collectProfile({.UseSudo = true, .Security = true}, {}, runningTheHelper(), false);
    // A run of pkexec can mean a password dialog, so all the privileged rows have to share one.
    EXPECT_EQ(runs(), 1);
    profile::Runner direct;
    EXPECT_EQ(report.Kernel, direct.tryRun("uname", "uname", {"-a"}));
    // The comparison stops after 40 characters because later figures, such as the free memory,
    // change between the two reads.
    EXPECT_NE(
        report.Hardware.find(direct.tryRun("meminfo", "cat", {"/proc/meminfo"}).substr(0, 40)),
        std::string::npos);
    EXPECT_NE(report.Security.find("sudo as the user: -n -l"), std::string::npos);
    ASSERT_EQ(report.Notes.size(), 2u);
    EXPECT_EQ(report.Notes[0],
              "Sudo mode is ON (commands run as root through polkit, after one authentication).");
}

TEST_F(PrivilegedClient, InATerminalOrWithoutSudoNoPasswordIsAskedFor) {
    const Helper helper = runningTheHelper();
    // Drops the -n option and runs the rest as the user, so the sudo route works here without
    // root.
    script("sudo", "shift; exec \"$@\"");
    const profile::Report inTerminal = collectProfile({.UseSudo = true}, {}, helper, true);
    EXPECT_TRUE(inTerminal.Notes[0].starts_with("Sudo mode is ON (commands run via sudo -n)."));
    const profile::Report plain = collectProfile({.UseSudo = false}, {}, helper, false);
    EXPECT_EQ(plain.Notes[0], "Sudo mode is OFF (user-level inspection).");
    // Covers both reports above: sudo -n in the terminal, and plain commands with sudo mode off.
    EXPECT_EQ(runs(), 0);
}

TEST_F(PrivilegedClient, EveryWayOfNotGettingAnAnswerIsOneLine) {
    const std::string absent = file("absent");
    // Exit status 127 has several causes here, which are told apart by what was written to stderr:
    // "Not authorized" is a refusal, a missing agent or authority makes the service unavailable.
    // In the "no helper" case the shell's own exec of an absent path fails. The cut answer
    // promises 99 bytes and brings 5.
    const struct {
        const char* name;
        std::string pkexec;  // stand-in body; empty for no pkexec at all
        std::string helperPath;
        ActionError expected;
    } cases[] = {
        {"dialog dismissed",
         "exit 126",
         TELVIX_HELPER,
         {ActionError::Kind::Cancelled, "authentication refused"}},
        {"not authorized",
         "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has "
         "been reported.\\n' >&2; exit 127",
         TELVIX_HELPER,
         {ActionError::Kind::Refused, "authentication refused"}},
        {"no agent",
         "echo 'Error executing command as another user: No authentication agent found.' >&2; "
         "exit 127",
         TELVIX_HELPER,
         {ActionError::Kind::Unavailable,
          "no polkit authentication agent is running to ask for the password"}},
        {"no polkit",
         "echo 'Error getting authority: Error initializing authority: Could not connect: No such "
         "file or directory' >&2; exit 127",
         TELVIX_HELPER,
         {ActionError::Kind::Unavailable,
          "polkit is not running, so no password can be asked for"}},
        {"no pkexec",
         "",
         TELVIX_HELPER,
         {ActionError::Kind::Unavailable,
          "pkexec is not installed, so no password can be asked for"}},
        {"no helper",
         "exec \"$@\"",
         absent,
         {ActionError::Kind::Unavailable,
          "the privileged helper is not installed (" + absent + ")"}},
        {"answer cut short",
         "printf 'uname 99\\nLinux'",
         TELVIX_HELPER,
         {ActionError::Kind::Failed,
          "the privileged helper's answer is malformed: frame 1: cut short"}},
        {"answer for other rows",
         "printf 'lscpu 1\\nx\\n'",
         TELVIX_HELPER,
         {ActionError::Kind::Failed,
          "the privileged helper's answer is malformed: not the rows asked for"}},
        {"request refused",
         "echo 'refused: no request' >&2; exit 2",
         TELVIX_HELPER,
         {ActionError::Kind::Failed,
          "the privileged helper refused the request: refused: no request"}},
    };
    // A single row is asked for, so a well-formed frame tagged lscpu is still the wrong answer.
    const profile::Command* const rows[] = {row("uname")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper helper = standIn(c.pkexec);
        helper.path = c.helperPath;
        if (c.pkexec.empty()) {
            // standIn has written a script even for an empty body, so the path is turned to a file
            // that does not exist.
            helper.pkexec = absent;
        }
        const auto texts = collectRows(helper, rows);
        ASSERT_FALSE(texts);
        EXPECT_EQ(texts.error(), c.expected);
    }
}

TEST_F(PrivilegedClient, ARefusalLeavesTheOtherRowsCollected) {
    script("sudo", "echo \"sudo as the user: $*\"");
    const profile::Report report =
        collectProfile({.UseSudo = true, .Security = true}, {}, standIn("exit 126"), false);
    EXPECT_EQ(report.Kernel, "uname: authentication refused");
    EXPECT_TRUE(
        report.Hardware.starts_with("lscpu: authentication refused\n\n"
                                    "cpuinfo: authentication refused\n\n"));
    // The row between the two refused ones runs as the user and keeps its output; a refusal takes
    // the place of each privileged row's text without moving its neighbours.
    EXPECT_NE(report.Security.find("id: authentication refused\n\nsudo as the user: -n -l\n\n"
                                   "ufw: authentication refused"),
              std::string::npos);
    EXPECT_EQ(report.Distro, "");
}

TEST_F(PrivilegedClient, SignalsAProcessThroughTheHelper) {
    // The child does nothing but wait, so a signal is what ends it.
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) {
            ::pause();
        }
    }
    // The start time goes with the PID in a request, because the kernel reuses PIDs: the pair
    // still names the same process later, the number alone may not.
    std::ifstream in("/proc/" + std::to_string(child) + "/stat");
    const auto stat = process::parseStat(std::string{std::istreambuf_iterator<char>(in), {}});
    ASSERT_TRUE(stat);
    const Helper helper = runningTheHelper();

    // One tick off describes a process that is not there. The request is for Kill, so a helper
    // that overlooked the start time would end the child.
    const auto wrongStart =
        signalProcess(helper, {child, stat->startTicks + 1}, process::Signal::Kill);
    ASSERT_FALSE(wrongStart);
    EXPECT_EQ(wrongStart.error().kind, ActionError::Kind::Gone);

    EXPECT_TRUE(signalProcess(helper, {child, stat->startTicks}, process::Signal::Terminate));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGTERM as the cause also proves that the Kill request above never reached the child.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    const auto first = signalProcess(helper, {1, 0}, process::Signal::Terminate);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind, ActionError::Kind::Protected);
}

}  // namespace
}  // namespace telvix::privileged
