/*
 * Turns the text of /proc files into values without opening any file itself. The parsers share one
 * pattern: nextLine and nextToken take pieces off the front of a view, and toNumber accepts a
 * piece only if all of it is a number that fits. A required field that is missing or malformed
 * makes the whole result empty, so a caller gets no half-filled values. The remaining functions
 * reshape text or a device number for display and have no failure result.
 */
#include "process/pid_parse.h"

#include <array>
#include <charconv>
#include <limits>

#include "common/tokens.h"

namespace telvix::process {
namespace {

using common::nextLine;

// Moves text past the token it returns, so successive calls walk the fields from left to right;
// callers read an empty token as the end.
std::string_view nextToken(std::string_view& text) {
    return common::nextToken(text, " \t\n");
}

template <typename Number>
std::optional<Number> toNumber(std::string_view token) {
    Number value{};
    const auto* const end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // The number must fill the token: "12kB" stops early and is refused, as are "-1" for an
    // unsigned type and a value too large for Number.
    if (token.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// /proc/<pid>/stat is one line (proc(5)):
//   pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
//   utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize rss ...
// comm may hold spaces, parentheses and newlines, so it ends at the last ')'. Newer kernels
// add fields at the end; 52 today.
std::optional<StatFields> parseStat(std::string_view stat) {
    // The name runs from the first " (" to the last ')'. For "42 (a) b) S 1", open is 2 and close
    // is 8, so the name is the 4 bytes "a) b". An empty name is allowed; a ')' that comes before
    // the name starts is not.
    const auto open = stat.find(" (");
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
        return std::nullopt;
    }
    StatFields fields;
    const auto pid = toNumber<pid_t>(stat.substr(0, open));
    if (!pid || *pid <= 0) {
        return std::nullopt;
    }
    fields.pid = *pid;
    fields.comm = stat.substr(open + 2, close - open - 2);

    // Fields 3 (state) to 24 (rss) after the name.
    std::array<std::string_view, 22> tokens;
    // Index i holds field i + 3 of proc(5): utime, field 14, is tokens[11] and starttime, field
    // 22, is tokens[19]. Splitting starts after the name, so spaces inside it cannot shift these
    // indexes.
    auto rest = stat.substr(close + 1);
    for (auto& token : tokens) {
        token = nextToken(rest);
        if (token.empty()) {
            return std::nullopt;
        }
    }
    if (tokens[0].size() != 1) {
        return std::nullopt;
    }
    fields.state = tokens[0][0];
    const auto ppid = toNumber<pid_t>(tokens[1]);
    const auto tty = toNumber<int>(tokens[4]);
    const auto flags = toNumber<std::uint32_t>(tokens[6]);
    const auto utime = toNumber<std::uint64_t>(tokens[11]);
    const auto stime = toNumber<std::uint64_t>(tokens[12]);
    const auto priority = toNumber<long>(tokens[15]);
    const auto nice = toNumber<int>(tokens[16]);
    const auto threads = toNumber<long>(tokens[17]);
    const auto start = toNumber<std::uint64_t>(tokens[19]);
    const auto vsize = toNumber<std::uint64_t>(tokens[20]);
    const auto rss = toNumber<long long>(tokens[21]);
    // Signed in the kernel; never negative in practice.
    const auto cutime = toNumber<long long>(tokens[13]);
    const auto cstime = toNumber<long long>(tokens[14]);
    // Priority and nice may be negative, so they are only checked for being numbers. The last test
    // keeps utime + stime from wrapping around, by comparing against the room left instead of
    // adding first.
    if (!ppid || !tty || !flags || !utime || !stime || !priority || !nice || !threads || !start ||
        !vsize || !rss || !cutime || !cstime || *ppid < 0 || *threads < 0 || *rss < 0 ||
        *cutime < 0 || *cstime < 0 || *utime > std::numeric_limits<std::uint64_t>::max() - *stime) {
        return std::nullopt;
    }
    fields.parentPid = *ppid;
    fields.terminal = *tty;
    fields.flags = *flags;
    fields.cpuTicks = *utime + *stime;
    // Needs no overflow test: two non-negative signed 64-bit values always fit in an unsigned
    // 64-bit sum.
    fields.childCpuTicks =
        static_cast<std::uint64_t>(*cutime) + static_cast<std::uint64_t>(*cstime);
    fields.priority = *priority;
    fields.nice = *nice;
    fields.threads = *threads;
    fields.startTicks = *start;
    fields.virtualBytes = *vsize;
    fields.residentPages = static_cast<std::uint64_t>(*rss);
    return fields;
}

// /proc/<pid>/io: "key: value" lines, among them
//   read_bytes: 4096
//   write_bytes: 0
std::optional<IoCounters> parseIo(std::string_view io) {
    // The two lines may come in either order among others. Both must be present, since a missing
    // counter shown as 0 would look like a real figure.
    std::optional<std::uint64_t> read;
    std::optional<std::uint64_t> written;
    while (!io.empty()) {
        auto line = nextLine(io);
        const auto key = nextToken(line);
        if (key == "read_bytes:") {
            read = toNumber<std::uint64_t>(nextToken(line));
        } else if (key == "write_bytes:") {
            written = toNumber<std::uint64_t>(nextToken(line));
        }
    }
    if (!read || !written) {
        return std::nullopt;
    }
    return IoCounters{*read, *written};
}

// /proc/<pid>/schedstat: "run-time wait-time time-slices", e.g. "1520331 22040 12".
std::optional<std::uint64_t> parseRunTime(std::string_view schedstat) {
    const auto run = toNumber<std::uint64_t>(nextToken(schedstat));
    // The second figure must be there, though its value is not used: it proves that the first one
    // was not cut short. "15203" alone could be the start of "1520331 22040 12".
    if (!run || *run == 0 || nextToken(schedstat).empty()) {
        return std::nullopt;
    }
    return run;
}

// /proc/<pid>/statm: size resident shared text lib data dt, in pages.
std::optional<std::uint64_t> parseSharedPages(std::string_view statm) {
    // Size and resident are skipped but must still be numbers; "2000 500 300 10 0 90 0" gives 300.
    for (int skipped = 0; skipped < 2; ++skipped) {
        if (!toNumber<std::uint64_t>(nextToken(statm))) {
            return std::nullopt;
        }
    }
    return toNumber<std::uint64_t>(nextToken(statm));
}

// /proc/<pid>/cgroup: "hierarchy-ID:controllers:path" lines, e.g.
//   0::/user.slice/user-1000.slice/session-2.scope
//   1:name=systemd:/system.slice/ssh.service
std::optional<std::string> parseControlGroup(std::string_view cgroup) {
    std::optional<std::string_view> first;
    std::optional<std::string_view> systemd;
    while (!cgroup.empty()) {
        const auto line = nextLine(cgroup);
        // Only the first two colons separate fields, so a path may contain colons:
        // "1:name=systemd:/a:b" gives "/a:b".
        const auto idEnd = line.find(':');
        const auto controllersEnd =
            idEnd == std::string_view::npos ? idEnd : line.find(':', idEnd + 1);
        if (controllersEnd == std::string_view::npos ||
            !line.substr(controllersEnd + 1).starts_with('/')) {
            continue;
        }
        const auto path = line.substr(controllersEnd + 1);
        const auto controllers = line.substr(idEnd + 1, controllersEnd - idEnd - 1);
        // The unified entry wins wherever it stands, so the search ends here. The other two
        // candidates are only remembered, because a better line may still follow.
        if (line.substr(0, idEnd) == "0" && controllers.empty()) {
            return std::string(path);
        }
        if (controllers == "name=systemd") {
            systemd = path;
        }
        if (!first) {
            first = path;
        }
    }
    if (systemd || first) {
        return std::string(systemd ? *systemd : *first);
    }
    return std::nullopt;
}

std::string_view unitOfControlGroup(std::string_view path) {
    while (!path.empty()) {
        const auto slash = path.rfind('/');
        const auto part = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
        if (part.ends_with(".service") || part.ends_with(".scope")) {
            return part;
        }
        path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
    return {};
}

// The encoding of new_encode_dev: minor bits 0-7 and 20-31, major bits 8-19; the majors of
// Documentation/admin-guide/devices.txt.
std::string terminalName(int device) {
    if (device == 0) {
        return {};
    }
    // Converted to unsigned first, so that a device number with its top bit set is not
    // sign-extended by the shifts.
    const auto bits = static_cast<std::uint32_t>(device);
    const std::uint32_t major = (bits >> 8) & 0xFFF;
    // The shift by 12 moves bits 20-31 down to 8-19, just above the low byte. For 34819 (0x8803)
    // the major is 136 and the minor 3, which gives "pts/3".
    const std::uint32_t minor = (bits & 0xFF) | ((bits >> 12) & 0xFFF00);
    // Each of these eight majors covers 256 terminals, so major 137 with minor 3 is "pts/259".
    if (major >= 136 && major <= 143) {
        return "pts/" + std::to_string((major - 136) * 256 + minor);
    }
    if (major == 4 && minor < 64) {
        return "tty" + std::to_string(minor);
    }
    // Serial ports share major 4 with the consoles and start at minor 64, so minor 64 is "ttyS0".
    if (major == 4) {
        return "ttyS" + std::to_string(minor - 64);
    }
    return std::to_string(major) + ":" + std::to_string(minor);
}

// /proc/<pid>/status: "Key:\tvalue" lines; Uid lists the real, effective, saved and file
// system UIDs:
//   Uid:	1000	1000	1000	1000
std::optional<uid_t> parseEffectiveUid(std::string_view status) {
    while (!status.empty()) {
        auto line = nextLine(status);
        if (!line.starts_with("Uid:")) {
            continue;
        }
        line.remove_prefix(4);
        // The real UID must be read to reach the effective one behind it. "Uid: 1000 0 0 0"
        // returns 0, the rights the process acts with.
        const auto real = toNumber<uid_t>(nextToken(line));
        const auto effective = toNumber<uid_t>(nextToken(line));
        if (!real || !effective) {
            return std::nullopt;
        }
        return effective;
    }
    return std::nullopt;
}

std::optional<pid_t> parseThreadGroup(std::string_view status) {
    while (!status.empty()) {
        auto line = nextLine(status);
        if (nextToken(line) != "Tgid:") {
            continue;
        }
        const auto group = toNumber<pid_t>(nextToken(line));
        // The first Tgid line decides. Zero, a negative number or a further word on the line gives
        // nothing instead of a search for another line.
        if (!group || *group <= 0 || !nextToken(line).empty()) {
            return std::nullopt;
        }
        return group;
    }
    return std::nullopt;
}

// Three load averages, running/all tasks, the last PID.
std::optional<pid_t> parseLastPid(std::string_view loadavg) {
    std::array<std::string_view, 5> fields;
    for (auto& field : fields) {
        field = nextToken(loadavg);
    }
    const auto pid = toNumber<pid_t>(fields[4]);
    // The slash confirms that the fourth field is the task count and the fifth therefore the PID.
    // A sixth field is refused, while a PID of 0 is accepted.
    if (!pid || *pid < 0 || fields[3].find('/') == std::string_view::npos ||
        !nextToken(loadavg).empty()) {
        return std::nullopt;
    }
    return pid;
}

// /proc/stat: "btime 1766390000", seconds since the epoch at boot.
std::optional<std::chrono::system_clock::time_point> parseBootTime(std::string_view stat) {
    while (!stat.empty()) {
        auto line = nextLine(stat);
        // The whole first word must match, so the cpu and intr lines before it are passed over.
        if (nextToken(line) != "btime") {
            continue;
        }
        const auto seconds = toNumber<std::int64_t>(nextToken(line));
        if (!seconds || *seconds <= 0 || !nextToken(line).empty()) {
            return std::nullopt;
        }
        return std::chrono::system_clock::time_point(std::chrono::seconds(*seconds));
    }
    return std::nullopt;
}

std::string joinCommandLine(std::string_view cmdline) {
    // Trailing NULs go first, or they would turn into trailing spaces: "ls", NUL, "-l", NUL, NUL
    // becomes "ls -l". An empty argument in the middle shows as two spaces, and empty input gives
    // an empty string.
    while (cmdline.ends_with('\0')) {
        cmdline.remove_suffix(1);
    }
    std::string joined(cmdline);
    for (auto& c : joined) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return joined;
}

}  // namespace telvix::process
