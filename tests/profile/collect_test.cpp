/*
 * Checks which commands a profile collection runs, in which order, and how their texts end up in
 * the Report. Most tests go through collectFake, which gives collectWith a FakeRun in place of a
 * real runner, so a section's text spells out the commands behind it. The last two call Collect
 * itself, once with a stop already requested and once with the tools of the machine.
 */
#include "profile/collect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "profile/profile.h"

namespace telvix::profile {
namespace {

using namespace std::chrono;

// The second value is the offset from UTC, zero here.
const common::Timestamp generatedAt{sys_days{2024y / 3 / 5} + 13h, 0s};

// Answers each command with its label, program and bracketed arguments, or a canned text by
// label; records what ran.
using Texts = std::map<std::string, std::string, std::less<>>;

// Since ran holds addresses and not copies, the tests that read it after the collection rely on
// the commands outliving that call.
struct FakeRun {
    explicit FakeRun(Texts texts = {}) : canned(std::move(texts)) {}

    Texts canned;
    std::vector<const Command*> ran;

    std::string operator()(const Command& command) {
        ran.push_back(&command);
        // Recorded above before this lookup, so a command with a canned text counts as run too.
        // The match is by title, so rows that share a title, such as the three for dmidecode,
        // would get the same text.
        if (const auto it = canned.find(command.title); it != canned.end()) {
            return it->second;
        }
        // For example, df with the argument -hT becomes "df|df[-hT]", and a raw command gets "raw
        // " in front. The brackets show where each argument begins and ends.
        std::string text =
            (command.raw ? "raw " : "") + std::string(command.title) + "|" + command.program;
        for (const auto& arg : command.args) {
            text += "[" + arg + "]";
        }
        return text;
    }
};

Report collectFake(Options options, FakeRun& fake) {
    // std::ref makes the calls land in the caller's fake; a copy would keep the list of what ran
    // to itself.
    return collectWith(options, generatedAt, std::ref(fake));
}

TEST(Collect, RunsTheTableInOrderIntoItsSections) {
    // There is no PRETTY_NAME in this text, so the distro is put together from NAME and VERSION as
    // "Fake 9".
    FakeRun fake(Texts{{"os-release", "NAME=\"Fake\"\nVERSION=9"}});
    const Report report = collectFake({.UseSudo = false, .Security = true}, fake);

    EXPECT_EQ(report.GeneratedAt, generatedAt);
    EXPECT_EQ(report.Distro, "Fake 9");
    EXPECT_EQ(report.Kernel, "uname|uname[-a]");
    EXPECT_EQ(report.Hardware,
              "lscpu|lscpu\n\n"
              "cpuinfo|cat[/proc/cpuinfo]\n\n"
              "meminfo|cat[/proc/meminfo]\n\n"
              "dmidecode|dmidecode[-t][system]\n\n"
              "dmidecode|dmidecode[-t][bios]\n\n"
              "dmidecode|dmidecode[-t][baseboard]\n\n"
              "lspci|lspci[-nnk]\n\n"
              "lsusb|lsusb");
    EXPECT_EQ(report.Storage,
              "lsblk|lsblk[-a][-o][NAME,MODEL,SIZE,TYPE,FSTYPE,MOUNTPOINTS,UUID]\n\n"
              "df|df[-hT]\n\n"
              "mount|mount\n\n"
              "fstab|cat[/etc/fstab]");
    EXPECT_EQ(report.Network,
              "ip addr|ip[addr]\n\n"
              "ip route|ip[route]\n\n"
              "resolv|cat[/etc/resolv.conf]\n\n"
              "ss|ss[-tulpn]");
    // Of the rows compared in this test, only sudo -l is marked raw. It carries its own sudo -n,
    // although sudo mode is off here.
    EXPECT_EQ(report.Security,
              "who|who\n\n"
              "id|id\n\n"
              "raw sudo -l|sudo[-n][-l]\n\n"
              "ufw|ufw[status][verbose]\n\n"
              "iptables|iptables[-S]\n\n"
              "systemctl|systemctl[--no-pager][--plain][list-units][--type=service]"
              "[--state=running]\n\n"
              "tor|systemctl[--no-pager][--plain][status][tor]");
}

TEST(Collect, LeavesOutTheSecurityRowsUnlessAsked) {
    FakeRun fake;
    const Report report = collectFake({.UseSudo = true, .Security = false}, fake);
    EXPECT_EQ(report.Security, "");
    // back() needs at least one entry. The last command to run is ss, the final network row, so
    // nothing from the security part followed it.
    ASSERT_FALSE(fake.ran.empty());
    EXPECT_EQ(fake.ran.back()->title, "ss");
    for (const Command* command : fake.ran) {
        EXPECT_NE(command->feed, Feed::Security) << command->title;
    }
    // An empty section must lose its heading as well, not just its text.
    EXPECT_EQ(report.String().find("=== SECURITY ==="), std::string::npos);
}

TEST(Collect, NotesFollowTheOptions) {
    const std::string off = "Sudo mode is OFF (user-level inspection).";
    const std::string on =
        "Sudo mode is ON (commands run via sudo -n). If you see 'sudo required', run `sudo -v` "
        "then Refresh. This works only when Telvix was started from the terminal where you ran "
        "`sudo -v`.";
    const std::string security = "Security introspection is ON.";
    // The sudo note is there in both modes and comes first; the security note is added only when
    // that option is on.
    const struct {
        Options options;
        std::vector<std::string> notes;
    } cases[] = {
        {{.UseSudo = false, .Security = false}, {off}},
        {{.UseSudo = false, .Security = true}, {off, security}},
        {{.UseSudo = true, .Security = false}, {on}},
        {{.UseSudo = true, .Security = true}, {on, security}},
    };
    for (const auto& c : cases) {
        FakeRun fake;
        EXPECT_EQ(collectFake(c.options, fake).Notes, c.notes)
            << c.options.UseSudo << c.options.Security;
    }
}

TEST(Collect, DistroOnlyFromAReadableOsRelease) {
    // A failed command also returns text, and that must not pass for a distro name. In the
    // Lookalike row the key before "=" is not PRETTY_NAME alone, so nothing is taken from it. The
    // check also covers the parsed name: "os-release: sudo" is dropped, while "os-release: ERROR"
    // is kept.
    const struct {
        const char* osRelease;
        const char* distro;
    } cases[] = {
        {"PRETTY_NAME=\"Fake OS 9\"", "Fake OS 9"},
        {"os-release: ERROR: cat: /etc/os-release: No such file or directory", ""},
        {"os-release: ERROR: PRETTY_NAME=Lookalike", ""},
        {"os-release: sudo required (run `sudo -v` in a terminal, then Refresh)", ""},
        {"PRETTY_NAME=os-release: sudo", ""},
        {"PRETTY_NAME=os-release: ERROR", "os-release: ERROR"},
        {"os-release: (no output)", ""},
    };
    for (const auto& c : cases) {
        FakeRun fake(Texts{{"os-release", c.osRelease}});
        const Report report = collectFake({}, fake);
        EXPECT_EQ(report.Distro, c.distro) << c.osRelease;
    }
}

TEST(Collect, KernelKeepsTheUnameFailureText) {
    // Unlike the distro, which turns empty on failure, the kernel line shows the error to the
    // reader.
    FakeRun fake(Texts{{"uname", "uname: ERROR: exit status 1"}});
    const Report report = collectFake({}, fake);
    EXPECT_EQ(report.Kernel, "uname: ERROR: exit status 1");
    EXPECT_NE(report.String().find("\nKernel: uname: ERROR: exit status 1\n"), std::string::npos);
}

TEST(Collect, AStopSkipsEveryCommand) {
    std::stop_source source;
    // Requested before Collect starts, so each row checked here holds the cancel text instead of a
    // tool's output. The failed os-release row leaves the distro empty.
    source.request_stop();
    const Report report = Collect({.UseSudo = false, .Security = true}, source.get_token());
    EXPECT_EQ(report.Distro, "");
    EXPECT_EQ(report.Kernel, "uname: ERROR: context canceled");
    EXPECT_TRUE(
        report.Hardware.starts_with("lscpu: ERROR: context canceled\n\n"
                                    "cpuinfo: ERROR: context canceled\n\n"))
        << report.Hardware;
    // tor is the last security row, so finding it at the end shows that the collection went
    // through the whole table despite the stop.
    EXPECT_TRUE(report.Security.ends_with("\n\ntor: ERROR: context canceled")) << report.Security;
}

// Whatever tools this machine has, the report keeps its shape.
TEST(Collect, OnThisMachine) {
    // Default options leave the security part out. The checks look only at headings and at whether
    // text is there, since a missing tool still yields an error row.
    const Report report = Collect({});
    EXPECT_FALSE(report.Kernel.empty());
    EXPECT_FALSE(report.Hardware.empty());
    EXPECT_EQ(report.Security, "");
    const std::string text = report.String();
    EXPECT_TRUE(text.starts_with("Generated: ")) << text;
    EXPECT_NE(text.find("\n\n=== HARDWARE ===\n"), std::string::npos);
    EXPECT_EQ(text.find("=== SECURITY ==="), std::string::npos);
    EXPECT_FALSE(text.ends_with("\n"));
}

}  // namespace
}  // namespace telvix::profile
