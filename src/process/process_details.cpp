/*
 * Gathers what can be shown about one process from its folder under a /proc-like root. Files are
 * read whole into strings, which parsers that do no I/O then take apart, and text meant for
 * display is escaped on the way. A cmdline, limits or smaps that cannot be read leaves its error
 * text in its own field, so one refusal does not spoil the rest. The stat file brackets the work:
 * its start time is compared with the key's before the other files are read and again after them,
 * because a PID can be reused in between.
 */
#include "process/process_details.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "common/tokens.h"
#include "process/display_text.h"
#include "process/pid_parse.h"

namespace telvix::process {
namespace {

using common::nextLine;
using common::nextToken;

// smaps of a large program runs to a few MiB; the limits of the others are far below it.
constexpr std::size_t kReadLimit = 64u << 20;

std::string reason(int error) {
    // strerrordesc_np: the English text whatever the locale.
    const char* text = ::strerrordesc_np(error);
    // A null text means the C library does not know the error number.
    return text != nullptr ? text : "unknown error";
}

// Reads to end of file in chunks, as files under /proc report a size of 0 and cannot be sized
// beforehand. O_NOFOLLOW makes a symbolic link as the last path component fail the open; links in
// the folders before it are still followed.
Readout<std::string> readText(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::unexpected(reason(errno));
    }
    std::string text;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
            // At the limit the text read so far is returned as a success, so a parser may meet a
            // last line that is cut short. The size can pass the limit by less than one chunk.
            if (text.size() >= kReadLimit) {
                break;
            }
        } else if (n == 0 || errno != EINTR) {
            // Saved before close, which may overwrite errno. It has a meaning only when n is
            // negative; at end of file it is ignored. An EINTR does not get here but repeats the
            // read.
            const int error = errno;
            ::close(fd);
            if (n < 0) {
                return std::unexpected(reason(error));
            }
            return text;
        }
    }
    ::close(fd);
    return text;
}

// What f makes of a file's text, or why the file could not be read.
template <typename F>
auto mapped(const Readout<std::string>& text, F f) -> Readout<decltype(f(*text))> {
    if (!text) {
        return std::unexpected(text.error());
    }
    return f(*text);
}

Readout<std::string> readLink(const std::filesystem::path& path) {
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
        return std::unexpected(reason(errno));
    }
    // readlink writes no terminating NUL, so the length must come from n. A target longer than the
    // buffer is cut to 4096 bytes without an error.
    return std::string(target.data(), static_cast<std::size_t>(n));
}

// Accepts text only if all of it is the number: "12" parses, while "12a", " 12", "+12", an empty
// text or a value too large for Number give nullopt. Base 16 expects bare digits, without "0x".
template <typename Number>
std::optional<Number> number(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Strips spaces only, not tabs or line ends. The result is a view into the text passed in, so it
// must not outlive it.
std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::optional<std::string> groupName(gid_t gid) {
    std::vector<char> buffer(1024);
    for (;;) {
        group entry{};
        group* result = nullptr;
        const int error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result);
        // ERANGE means the entry did not fit, so the buffer doubles from 1 KiB up to 1 MiB, and an
        // entry too large even for that counts as having no name. A null result without an error
        // means the group does not exist.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || result == nullptr) {
            return std::nullopt;
        }
        return std::string(result->gr_name);
    }
}

// The real ID of a "Uid:" or "Gid:" line of status.
std::optional<unsigned> realId(std::string_view status, std::string_view key) {
    while (!status.empty()) {
        auto line = nextLine(status);
        if (line.starts_with(key)) {
            line.remove_prefix(key.size());
            return number<unsigned>(nextToken(line));
        }
    }
    // Reached when no line starts with the key; a line that has the key but no valid number gives
    // nullopt above.
    return std::nullopt;
}

// "0100007F:1F90" of a tcp table, or the 32 hex digits of a tcp6 one.
std::string endpoint(std::string_view text) {
    // Example on a little-endian host: "0100007F" parses to 0x0100007F, which lies in memory as 7F
    // 00 00 01, the network order inet_ntop expects, giving 127.0.0.1. The port is printed as a
    // plain number, so 1F90 is 8080 without any swap. Text of another shape is returned unchanged.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::string(text);
    }
    const auto address = text.substr(0, colon);
    const auto port = number<unsigned>(text.substr(colon + 1), 16).value_or(0);
    // The kernel prints each 32-bit word of the address in the host's byte order.
    std::array<std::uint32_t, 4> words{};
    const std::size_t count = address.size() / 8;
    // One word is an IPv4 address and four are an IPv6 one. The check also keeps the loop below
    // within the bounds of words.
    if (count != 1 && count != 4) {
        return std::string(text);
    }
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = number<std::uint32_t>(address.substr(i * 8, 8), 16).value_or(0);
    }
    char shown[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(count == 1 ? AF_INET : AF_INET6, words.data(), shown, sizeof shown);
    // IPv6 addresses contain colons themselves, so brackets set the port apart.
    return count == 1 ? std::string(shown) + ":" + std::to_string(port)
                      : "[" + std::string(shown) + "]:" + std::to_string(port);
}

std::string describeTarget(std::string_view target,
                           const std::unordered_map<std::uint64_t, std::string>& sockets) {
    // Takes the number between the prefix and the closing bracket: "socket:[1595183]" has 16
    // characters and a prefix of 8, which leaves 7 digits. Anything else there gives nullopt, and
    // the target is then shown as a path.
    const auto inodeOf = [&](std::string_view prefix) -> std::optional<std::uint64_t> {
        if (!target.starts_with(prefix) || !target.ends_with(']')) {
            return std::nullopt;
        }
        return number<std::uint64_t>(
            target.substr(prefix.size(), target.size() - prefix.size() - 1));
    };
    if (const auto inode = inodeOf("socket:[")) {
        const auto found = sockets.find(*inode);
        // A socket of a kind the tables do not list, such as netlink, is shown by its inode alone.
        // Descriptions from the map are returned as they are, since the unix parser has already
        // escaped its paths.
        return found != sockets.end() ? found->second : "Socket " + std::to_string(*inode);
    }
    if (const auto inode = inodeOf("pipe:[")) {
        return "Pipe " + std::to_string(*inode);
    }
    return escapeForDisplay(target);
}

// Reads the tables through the process's own folder, because they list the sockets of its network
// namespace, which may differ from the caller's. A table that cannot be read is skipped, and its
// sockets then show by inode.
std::unordered_map<std::uint64_t, std::string> socketsOf(const std::filesystem::path& folder) {
    std::unordered_map<std::uint64_t, std::string> sockets;
    // The IPv6 tables carry the same labels as the IPv4 ones; parseInetSockets recognises
    // listening sockets by the exact label "TCP".
    const std::pair<const char*, const char*> tables[] = {
        {"tcp", "TCP"}, {"tcp6", "TCP"}, {"udp", "UDP"}, {"udp6", "UDP"}};
    for (const auto& [file, protocol] : tables) {
        if (const auto text = readText(folder / "net" / file)) {
            for (auto& [inode, description] : parseInetSockets(*text, protocol)) {
                // emplace keeps the first description when an inode turns up again.
                sockets.emplace(inode, std::move(description));
            }
        }
    }
    if (const auto text = readText(folder / "net" / "unix")) {
        for (auto& [inode, description] : parseUnixSockets(*text)) {
            sockets.emplace(inode, std::move(description));
        }
    }
    return sockets;
}

Readout<std::vector<OpenFile>> openFilesOf(const std::filesystem::path& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir((folder / "fd").c_str()), ::closedir);
    if (!fds) {
        return std::unexpected(reason(errno));
    }
    std::vector<std::pair<int, std::string>> links;
    while (const dirent* entry = ::readdir(fds.get())) {
        // Passes over "." and "..", which are not numbers. A descriptor closed between the listing
        // and the readLink is left out rather than failing the whole list.
        if (const auto fd = number<int>(entry->d_name)) {
            if (auto target = readLink(folder / "fd" / entry->d_name)) {
                links.emplace_back(*fd, std::move(*target));
            }
        }
    }
    // The socket tables cover a whole network namespace and can be long, so they are read only if
    // some link needs them. That is why the links are collected first and described afterwards.
    const bool hasSockets = std::any_of(links.begin(), links.end(), [](const auto& link) {
        return link.second.starts_with("socket:[");
    });
    const auto sockets =
        hasSockets ? socketsOf(folder) : std::unordered_map<std::uint64_t, std::string>{};
    std::vector<OpenFile> files;
    files.reserve(links.size());
    for (const auto& [fd, target] : links) {
        files.push_back({fd, describeTarget(target, sockets)});
    }
    std::sort(files.begin(), files.end(),
              [](const OpenFile& a, const OpenFile& b) { return a.fd < b.fd; });
    return files;
}

std::optional<StatFields> statOf(const std::filesystem::path& root, pid_t pid) {
    const auto text = readText(root / std::to_string(pid) / "stat");
    auto stat = text ? parseStat(*text) : std::nullopt;
    // A stat that names another PID is treated like one that cannot be read.
    return stat && stat->pid == pid ? stat : std::nullopt;
}

// Gives "ada (1000)", or "(1000)" for a group without a name.
std::string groupText(gid_t gid) {
    const auto name = groupName(gid);
    return (name ? escapeForDisplay(*name) + " " : std::string()) + "(" + std::to_string(gid) + ")";
}

}  // namespace

// /proc/<pid>/limits: a header naming the columns, then one line per limit at their offsets:
//   Limit                     Soft Limit           Hard Limit           Units
//   Max open files            1024                 4096                 files
std::vector<Limit> parseLimits(std::string_view limits) {
    // Columns are cut at the header's offsets because limit names contain spaces, so splitting
    // into words would not find the values. In the sample above, Soft Limit starts at 26, Hard
    // Limit at 47 and Units at 68. Without all three titles in that order the result is empty.
    const auto header = nextLine(limits);
    const auto soft = header.find("Soft Limit");
    const auto hard = header.find("Hard Limit");
    const auto units = header.find("Units");
    if (soft == std::string_view::npos || hard == std::string_view::npos ||
        units == std::string_view::npos || !(soft < hard && hard < units)) {
        return {};
    }
    std::vector<Limit> parsed;
    while (!limits.empty()) {
        const auto line = nextLine(limits);
        // A line that ends before the hard column has no complete limit to show. This also skips
        // blank lines.
        if (line.size() <= hard) {
            continue;
        }
        const auto field = [&line](std::size_t from, std::size_t to) {
            // The units may be missing and the line may end before their column; the min keeps
            // substr from throwing and yields an empty field instead.
            return std::string(trimmed(line.substr(std::min(from, line.size()), to - from)));
        };
        parsed.push_back({field(0, soft), field(soft, hard), field(hard, units),
                          field(units, std::string_view::npos)});
    }
    return parsed;
}

// /proc/<pid>/smaps: a line per mapping ("start-end perms offset dev inode [path]") followed
// by "Key:  value kB" lines, among them Size and Rss.
std::vector<Mapping> parseLargestMappings(std::string_view smaps, std::size_t count) {
    std::vector<Mapping> mappings;
    while (!smaps.empty()) {
        auto line = nextLine(smaps);
        auto rest = line;
        const auto first = nextToken(rest);
        if (first.empty()) {
            continue;
        }
        // The first word tells the two kinds of line apart: "Rss:" ends with a colon, an address
        // range does not. After the range, four words are skipped (perms, offset, dev, inode), and
        // what remains is the path, which may contain spaces.
        if (!first.ends_with(':')) {
            for (int skipped = 0; skipped < 4; ++skipped) {
                nextToken(rest);
            }
            const auto name = trimmed(rest);
            mappings.push_back({name.empty() ? "[anonymous]" : escapeForDisplay(name), 0, 0});
            continue;
        }
        // Keys are compared whole, so "KernelPageSize:" is not taken for "Size:". Values before
        // any mapping line have no mapping to belong to and are dropped.
        if (mappings.empty() || (first != "Size:" && first != "Rss:")) {
            continue;
        }
        const auto kib = number<std::uint64_t>(nextToken(rest)).value_or(0);
        (first == "Rss:" ? mappings.back().residentBytes : mappings.back().sizeBytes) = kib * 1024;
    }
    const auto larger = [](const Mapping& a, const Mapping& b) {
        return a.residentBytes != b.residentBytes ? a.residentBytes > b.residentBytes
                                                  : a.sizeBytes > b.sizeBytes;
    };
    // Only the first kept places need sorting, and kept cannot exceed the number of mappings, so a
    // large count is fine. Equal resident sizes fall back to the mapped size.
    const auto kept = std::min(count, mappings.size());
    std::partial_sort(mappings.begin(), mappings.begin() + static_cast<long>(kept), mappings.end(),
                      larger);
    mappings.resize(kept);
    return mappings;
}

std::vector<std::string> splitEnvironment(std::string_view environ) {
    std::vector<std::string> lines;
    while (!environ.empty()) {
        const auto end = environ.find('\0');
        // Entries are separated by NUL bytes. A last one without its NUL is still taken, since
        // substr then runs to the end, and empty ones are dropped: "A=1", NUL, NUL, "B=2" gives
        // two lines.
        const auto entry = environ.substr(0, end);
        if (!entry.empty()) {
            lines.push_back(escapeForDisplay(entry));
        }
        environ.remove_prefix(end == std::string_view::npos ? environ.size() : end + 1);
    }
    return lines;
}

//   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
//    0: 0100007F:A1C3 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0
//    1595183
std::vector<std::pair<std::uint64_t, std::string>> parseInetSockets(std::string_view table,
                                                                    std::string_view protocol) {
    std::vector<std::pair<std::uint64_t, std::string>> sockets;
    nextLine(table);
    while (!table.empty()) {
        auto line = nextLine(table);
        // By position, 1 is the local address, 2 the remote one, 3 the state and 9 the inode; the
        // paired tx/rx and tr/when columns are one word each. A line with too few words leaves
        // field 9 empty and is skipped.
        std::array<std::string_view, 10> fields;
        for (auto& field : fields) {
            field = nextToken(line);
        }
        const auto inode = number<std::uint64_t>(fields[9]);
        if (!inode || fields[2].empty()) {
            continue;
        }
        std::string description = std::string(protocol) + " " + endpoint(fields[1]);
        const bool tcp = protocol == "TCP";
        // 0A is the kernel's code for a listening TCP socket. Otherwise the remote end is shown
        // unless its address and port are all zeros, which is how an unconnected socket appears.
        if (tcp && fields[3] == "0A") {
            description += " listening";
        } else if (!fields[2].starts_with("00000000:0000") &&
                   fields[2].find_first_not_of("0:") != std::string_view::npos) {
            description += " → " + endpoint(fields[2]);
        }
        sockets.emplace_back(*inode, std::move(description));
    }
    return sockets;
}

//   Num       RefCount Protocol Flags    Type St Inode Path
//   0000000023b3a4cd: 00000002 00000000 00010000 0001 01 50682 /tmp/.X11-unix/X11
std::vector<std::pair<std::uint64_t, std::string>> parseUnixSockets(std::string_view table) {
    std::vector<std::pair<std::uint64_t, std::string>> sockets;
    nextLine(table);
    while (!table.empty()) {
        auto line = nextLine(table);
        std::string_view inodeText;
        // The seventh word is the inode. The rest of the line is the path, kept whole because it
        // may contain spaces, and is empty for an unbound socket.
        for (int i = 0; i < 7; ++i) {
            inodeText = nextToken(line);
        }
        const auto inode = number<std::uint64_t>(inodeText);
        if (!inode) {
            continue;
        }
        const auto path = trimmed(line);
        sockets.emplace_back(
            *inode, path.empty() ? "Unix socket" : "Unix socket " + escapeForDisplay(path));
    }
    return sockets;
}

ProcessDetails readProcessDetails(const std::filesystem::path& root, const ProcessKey& key,
                                  uid_t viewer, UserNames& users) {
    ProcessDetails details;
    const auto folder = root / std::to_string(key.pid);
    const auto stat = statOf(root, key.pid);
    // The start time tells this process from a later one that was given the same PID.
    if (!stat || stat->startTicks != key.startTicks) {
        details.ended = true;
        return details;
    }
    details.name = escapeForDisplay(stat->comm);
    details.state = stat->state;
    details.threads = stat->threads;
    details.nice = stat->nice;
    if (const auto procStat = readText(root / "stat")) {
        if (const auto boot = parseBootTime(*procStat)) {
            const auto perSecond = static_cast<std::uint64_t>(std::max(1L, ::sysconf(_SC_CLK_TCK)));
            // Whole seconds and the remainder are converted apart, so that a long uptime does not
            // overflow when multiplied by a billion. At 100 ticks per second, 12345 ticks become
            // 123 s plus 450,000,000 ns.
            details.started =
                *boot + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::seconds(stat->startTicks / perSecond) +
                            std::chrono::nanoseconds(stat->startTicks % perSecond * 1'000'000'000 /
                                                     perSecond));
        }
    }
    // Guarded against a loop a kernel would never show, in case of a PID reused midway.
    pid_t parent = stat->parentPid;
    // Ends at parent 0, which the topmost process has. An ancestor whose stat cannot be read is
    // listed as "?" and ends the chain, as its own parent is unknown.
    for (int depth = 0; parent > 0 && depth < 64; ++depth) {
        const auto above = statOf(root, parent);
        if (!above) {
            details.parents.push_back({parent, "?"});
            break;
        }
        details.parents.push_back({parent, escapeForDisplay(above->comm)});
        parent = above->parentPid;
    }

    if (const auto cmdline = readText(folder / "cmdline")) {
        const auto joined = joinCommandLine(*cmdline);
        // Kernel threads have an empty command line, so their name is shown in brackets.
        details.commandLine = joined.empty() ? "[" + details.name + "]" : escapeForDisplay(joined);
    } else {
        details.commandLine = std::unexpected(cmdline.error());
    }
    details.executable =
        mapped(readLink(folder / "exe"), [](const std::string& t) { return escapeForDisplay(t); });
    details.workingFolder =
        mapped(readLink(folder / "cwd"), [](const std::string& t) { return escapeForDisplay(t); });

    // One read of status serves both user and group, and uid also decides below whether the
    // environment is read.
    const auto status = readText(folder / "status");
    std::optional<unsigned> uid;
    if (status) {
        uid = realId(*status, "Uid:");
        const auto gid = realId(*status, "Gid:");
        if (uid) {
            // UserNames gives the UID itself for one without a name.
            const std::string& name = users.name(*uid);
            details.user = name == std::to_string(*uid) ? "(" + name + ")"
                                                        : name + " (" + std::to_string(*uid) + ")";
        }
        if (gid) {
            details.group = groupText(*gid);
        }
    } else {
        details.user = std::unexpected(status.error());
        details.group = std::unexpected(status.error());
    }
    if (const auto cgroup = readText(folder / "cgroup")) {
        const auto path = parseControlGroup(*cgroup);
        details.controlGroup = path ? escapeForDisplay(*path) : std::string("none");
    } else {
        details.controlGroup = std::unexpected(cgroup.error());
    }
    details.limits = mapped(readText(folder / "limits"),
                            [](const std::string& text) { return parseLimits(text); });
    // An unknown UID counts as someone else's process. The environment is then not even opened,
    // whatever the caller's permissions would allow.
    if (uid && *uid == viewer) {
        details.environment = mapped(readText(folder / "environ"), [](const std::string& text) {
            return splitEnvironment(text);
        });
    } else {
        details.environment = std::unexpected(std::string("Shown only for your own processes"));
    }
    details.openFiles = openFilesOf(folder);
    details.mappings = mapped(readText(folder / "smaps"), [](const std::string& text) {
        return parseLargestMappings(text, ProcessDetails::kLargestMappings);
    });
    // The process may have ended while its files were read: what was read of it may be cut.
    const auto after = statOf(root, key.pid);
    // Unlike the early return above, ended may be set here with the other fields already filled.
    details.ended = !after || after->startTicks != key.startTicks;
    return details;
}

}  // namespace telvix::process
