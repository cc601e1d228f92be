#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "process/process.h"
#include "process/user_names.h"

namespace telvix::process {

// A value read from a file under /proc/<pid>, or why it could not be read ("Permission
// denied").
template <typename T>
using Readout = std::expected<T, std::string>;

struct OpenFile {
    int fd = 0;
    // What the descriptor refers to, escaped for display: a path, "pipe 1234", or a socket by
    // what it connects ("TCP 127.0.0.1:8080 listening", "Unix /run/x.sock").
    std::string target;

    friend bool operator==(const OpenFile&, const OpenFile&) = default;
};

// One mapping of the address space, from smaps.
struct Mapping {
    std::string name;  // the file, "[heap]", "[stack]", or "[anonymous]"
    std::uint64_t residentBytes = 0;
    std::uint64_t sizeBytes = 0;

    friend bool operator==(const Mapping&, const Mapping&) = default;
};

struct Limit {
    std::string name;  // "Max open files"
    std::string soft;  // "1024", "unlimited"
    std::string hard;
    std::string units;  // "files"; may be empty

    friend bool operator==(const Limit&, const Limit&) = default;
};

// One ancestor: "bash (1200)".
struct Ancestor {
    pid_t pid = 0;
    std::string name;

    friend bool operator==(const Ancestor&, const Ancestor&) = default;
};

// What the details of one process show, read at once. Texts are escaped for display.
struct ProcessDetails {
    // The process the key names has ended (or its PID names another one now): nothing else
    // is read.
    bool ended = false;
    std::string name;
    char state = '?';
    long threads = 0;
    int nice = 0;
    std::chrono::system_clock::time_point started;  // zero when the boot time is unknown
    std::vector<Ancestor> parents;                  // parent first, up to the first process
    Readout<std::string> commandLine = std::unexpected(std::string());
    Readout<std::string> executable = std::unexpected(std::string());
    Readout<std::string> workingFolder = std::unexpected(std::string());
    Readout<std::string> user = std::unexpected(std::string());   // "ada (1000)"
    Readout<std::string> group = std::unexpected(std::string());  // "ada (1000)"
    Readout<std::string> controlGroup = std::unexpected(std::string());
    Readout<std::vector<Limit>> limits = std::unexpected(std::string());
    // NAME=value lines; only for the viewer's own processes.
    Readout<std::vector<std::string>> environment = std::unexpected(std::string());
    Readout<std::vector<OpenFile>> openFiles = std::unexpected(std::string());
    // The largest by resident size, at most kLargestMappings.
    Readout<std::vector<Mapping>> mappings = std::unexpected(std::string());

    static constexpr std::size_t kLargestMappings = 25;
};

// Reads the details of the process key names under root ("/proc"). viewer is the UID whose
// own processes show their environment. Any thread; the files of one process only, plus the
// socket tables of its network namespace when it has sockets open.
ProcessDetails readProcessDetails(const std::filesystem::path& root, const ProcessKey& key,
                                  uid_t viewer, UserNames& users);

// Parsers of the files, exposed for their tests.
std::vector<Limit> parseLimits(std::string_view limits);
std::vector<Mapping> parseLargestMappings(std::string_view smaps, std::size_t count);
std::vector<std::string> splitEnvironment(std::string_view environ);
// The sockets of /proc/<pid>/net/{tcp,tcp6,udp,udp6,unix} by inode, described.
std::vector<std::pair<std::uint64_t, std::string>> parseInetSockets(std::string_view table,
                                                                    std::string_view protocol);
std::vector<std::pair<std::uint64_t, std::string>> parseUnixSockets(std::string_view table);

}  // namespace telvix::process
