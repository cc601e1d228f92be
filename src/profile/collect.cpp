/*
 * Gathers a system report by running a fixed table of command-line tools one after another and
 * sorting their output by feed. Collect supplies the start time, the runner and its stop token,
 * while collectWith does the rest with whatever function produces a command's text, so it needs no
 * processes of its own. The texts pile up in one list per feed, in table order. Distribution and
 * kernel each take a single text; the other feeds are joined into sections.
 */
#include "profile/collect.h"

#include <array>
#include <chrono>
#include <utility>

namespace telvix::profile {
namespace {

constexpr std::string_view sudoNoteOn =
    "Sudo mode is ON (commands run via sudo -n). If you see 'sudo required', run `sudo -v` "
    "then Refresh. This works only when Telvix was started from the terminal where you ran "
    "`sudo -v`.";
constexpr std::string_view sudoNoteOff = "Sudo mode is OFF (user-level inspection).";
constexpr std::string_view securityNote = "Security introspection is ON.";

// Text of a failed or refused os-release read, which holds no distribution name.
bool unreadable(std::string_view osRelease) {
    // Both patterns contain the title of the os-release row, which runCommand hands to the runner,
    // so title and patterns have to change together.
    return osRelease.starts_with("os-release: ERROR") ||
           osRelease.find("os-release: sudo") != std::string_view::npos;
}

}  // namespace

// Built on the first call and shared from then on. Row order is also the order of the texts within
// a section. Rows may share a title, as the three dmidecode rows do, but not a name.
const std::vector<Command>& commandTable() {
    static const std::vector<Command> table{
        {"os-release", "os-release", "cat", {"/etc/os-release"}, Feed::Distro},
        {"uname", "uname", "uname", {"-a"}, Feed::Kernel},
        {"lscpu", "lscpu", "lscpu", {}, Feed::Hardware},
        {"cpuinfo", "cpuinfo", "cat", {"/proc/cpuinfo"}, Feed::Hardware},
        {"meminfo", "meminfo", "cat", {"/proc/meminfo"}, Feed::Hardware},
        {"dmidecode-system", "dmidecode", "dmidecode", {"-t", "system"}, Feed::Hardware},
        {"dmidecode-bios", "dmidecode", "dmidecode", {"-t", "bios"}, Feed::Hardware},
        {"dmidecode-baseboard", "dmidecode", "dmidecode", {"-t", "baseboard"}, Feed::Hardware},
        {"lspci", "lspci", "lspci", {"-nnk"}, Feed::Hardware},
        {"lsusb", "lsusb", "lsusb", {}, Feed::Hardware},
        {"lsblk",
         "lsblk",
         "lsblk",
         {"-a", "-o", "NAME,MODEL,SIZE,TYPE,FSTYPE,MOUNTPOINTS,UUID"},
         Feed::Storage},
        {"df", "df", "df", {"-hT"}, Feed::Storage},
        {"mount", "mount", "mount", {}, Feed::Storage},
        {"fstab", "fstab", "cat", {"/etc/fstab"}, Feed::Storage},
        {"ip-addr", "ip addr", "ip", {"addr"}, Feed::Network},
        {"ip-route", "ip route", "ip", {"route"}, Feed::Network},
        {"resolv", "resolv", "cat", {"/etc/resolv.conf"}, Feed::Network},
        {"ss", "ss", "ss", {"-tulpn"}, Feed::Network},
        {"who", "who", "who", {}, Feed::Security},
        {"id", "id", "id", {}, Feed::Security},
        {"sudo-l", "sudo -l", "sudo", {"-n", "-l"}, Feed::Security, true},
        {"ufw", "ufw", "ufw", {"status", "verbose"}, Feed::Security},
        {"iptables", "iptables", "iptables", {"-S"}, Feed::Security},
        {"systemctl",
         "systemctl",
         "systemctl",
         {"--no-pager", "--plain", "list-units", "--type=service", "--state=running"},
         Feed::Security},
        {"tor", "tor", "systemctl", {"--no-pager", "--plain", "status", "tor"}, Feed::Security},
    };
    return table;
}

std::string runCommand(const Runner& runner, const Command& command) {
    // The raw row calls sudo itself, with -n so that it fails rather than waits for a password.
    return command.raw ? runner.tryRunRaw(command.title, command.program, command.args)
                       : runner.tryRun(command.title, command.program, command.args);
}

Report collectWith(Options options, common::Timestamp generatedAt,
                   const std::function<std::string(const Command&)>& runOne) {
    // One list per Feed, indexed by the enumerator's value: Distro is 0, Security is 5. Another
    // enumerator needs a larger array, as the index is not checked.
    std::array<std::vector<std::string>, 6> texts;
    for (const Command& command : commandTable()) {
        if (command.feed == Feed::Security && !options.Security) {
            continue;
        }
        texts[static_cast<size_t>(command.feed)].push_back(runOne(command));
    }
    const auto only = [&](Feed feed) -> std::string {
        auto& list = texts[static_cast<size_t>(feed)];
        // Takes the first text only: a second Distro or Kernel row would run without reaching the
        // report.
        return list.empty() ? std::string() : std::move(list.front());
    };
    // The rows are dropped once joined, so a flooded collection holds them only once.
    const auto section = [&](Feed feed) {
        auto& list = texts[static_cast<size_t>(feed)];
        std::string joined = joinSections(list);
        list = {};
        return joined;
    };

    Report report;
    report.GeneratedAt = generatedAt;
    const std::string osRelease = only(Feed::Distro);
    // After a failed read Distro stays empty, and Report::String then leaves its line out.
    if (!unreadable(osRelease)) {
        report.Distro = parseOSReleasePretty(osRelease);
    }
    report.Kernel = only(Feed::Kernel);
    report.Hardware = section(Feed::Hardware);
    report.Storage = section(Feed::Storage);
    report.Network = section(Feed::Network);
    report.Security = section(Feed::Security);
    report.Notes.emplace_back(options.UseSudo ? sudoNoteOn : sudoNoteOff);
    if (options.Security) {
        report.Notes.emplace_back(securityNote);
    }
    return report;
}

Report Collect(Options options, std::stop_token stop) {
    // Taken before the first command, so the report carries the time its collection began.
    const auto generatedAt = common::Timestamp::now();
    // The timeout is per command, not for the whole collection: 25 rows at 3 seconds each can add
    // up to about 75 seconds.
    const Runner runner{.UseSudo = options.UseSudo, .Timeout = commandTimeout, .Stop = stop};
    return collectWith(options, generatedAt,
                       [&runner](const Command& command) { return runCommand(runner, command); });
}

}  // namespace telvix::profile
