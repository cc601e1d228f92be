#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace telvix::monitor {

// One line of /proc/self/mountinfo, escapes decoded.
struct MountEntry {
    std::string majorMinor;  // the device number, "8:1"
    std::string mountPoint;
    std::string type;    // "ext4", "nfs4", "fuse.sshfs"
    std::string source;  // "/dev/sda1", "server:/export"

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// Every line of a mountinfo file, in the kernel's order. Fails on a line that lacks fields.
std::expected<std::vector<MountEntry>, common::Error> parseMountinfo(std::string_view text);

// File systems of the kernel's own making (proc, sysfs, cgroup, tmpfs, ...), the layers of
// containers and the images of snaps: none of them holds the user's files on a disk or share.
bool isPseudoFileSystem(const MountEntry& mount);

// The real file systems of a mount table, each device once (its first mount; bind mounts and
// further subvolume mounts of it are left out).
std::vector<MountEntry> realFileSystems(const std::vector<MountEntry>& mounts);

// realFileSystems of <procRoot>/self/mountinfo.
std::expected<std::vector<MountEntry>, common::Error> readRealFileSystems(
    const std::filesystem::path& procRoot = "/proc");

// Space of one file system in bytes, as df counts it: used = size - free; available is what an
// unprivileged user may still write, so used + available can be less than size.
struct FsUsage {
    std::uint64_t size = 0;
    std::uint64_t used = 0;
    std::uint64_t available = 0;

    friend bool operator==(const FsUsage&, const FsUsage&) = default;
};

// statvfs(2) of a path.
std::expected<FsUsage, common::Error> statFileSystem(const std::string& path);

struct FileSystem {
    enum class State { ok, notResponding, failed };

    MountEntry mount;
    State state = State::ok;
    FsUsage usage;      // when ok
    std::string error;  // when failed
};

// Asks every file system for its space off the calling thread and waits at most the deadline
// for the answers. A file system that has not answered by then (a dead network share) is
// reported as not responding, and is not asked again until its question returns, so a hung
// mount costs one blocked thread however long it hangs. That thread cannot be stopped (the
// call sleeps in the kernel) and is left to finish on its own, holding what it writes to.
// Used by one thread at a time.
class FsUsageProbe {
public:
    using Stat = std::function<std::expected<FsUsage, common::Error>(const std::string& path)>;

    explicit FsUsageProbe(Stat stat = statFileSystem,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(1000));

    // One row per mount, in their order; file systems of size 0 (pseudo ones not known by
    // name) are left out. A stop request ends the wait early, the unanswered reported as not
    // responding, so whoever stops the caller's thread does not wait out the deadline.
    std::vector<FileSystem> probe(const std::vector<MountEntry>& mounts, std::stop_token stop = {});

private:
    struct Question;

    Stat m_stat;
    std::chrono::milliseconds m_deadline;
    std::map<std::string, std::shared_ptr<Question>> m_unanswered;  // by mount point
};

}  // namespace telvix::monitor
