/*
 * Lists the mounted file systems that hold data and asks each for its usage without letting one
 * that hangs block the caller for good. The mount table is parsed, kernel and container mounts are
 * dropped, and one mount is kept per device. The probe then puts the question to each mount on a
 * thread of its own and collects the answers up to a common deadline. Questions still open are
 * carried over to the next probe, which waits on them again instead of starting another thread.
 */
#include "monitor/file_systems.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "common/tokens.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

std::string_view nextToken(std::string_view& text) {
    return common::nextToken(text, " ");
}

// The character after the folder must be a slash, so "/snap/core" lies under "/snap" and
// "/snapshots" does not.
bool under(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

// /proc/self/mountinfo (proc(5)), one mount a line:
//   36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue
//   id parent major:minor root mount-point options [optional fields...] - type source super-options
// Spaces, tabs, line feeds and backslashes in paths are written as \040, \011, \012, \134.
std::expected<std::vector<MountEntry>, common::Error> parseMountinfo(std::string_view text) {
    // Unlike blank lines, which are skipped, one malformed line fails the whole text, so a caller
    // never gets a list that silently lacks a mount.
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.find_first_not_of(' ') == std::string_view::npos) {
            continue;
        }
        const auto bad = [&] {
            return std::unexpected(common::Error{"mountinfo: bad line: " + std::string(line)});
        };
        auto rest = line;
        std::array<std::string_view, 6> head;
        for (auto& field : head) {
            field = nextToken(rest);
        }
        if (head[5].empty() || head[2].find(':') == std::string_view::npos) {
            return bad();
        }
        auto token = nextToken(rest);
        // The number of optional fields varies and may be zero, so only the lone "-" tells where
        // the type begins. A line that ends without one leaves the token empty and is refused
        // below.
        while (!token.empty() && token != "-") {
            token = nextToken(rest);
        }
        const auto type = nextToken(rest);
        const auto source = nextToken(rest);
        if (token != "-" || type.empty() || source.empty()) {
            return bad();
        }
        // Escapes are decoded only after the split; decoded earlier, the space of a mount point
        // such as "/mnt/my\040disk" would cut the path into two fields.
        mounts.push_back(MountEntry{std::string(head[2]), decodeOctalEscapes(head[4]),
                                    decodeOctalEscapes(type), decodeOctalEscapes(source)});
    }
    return mounts;
}

bool isPseudoFileSystem(const MountEntry& mount) {
    static const std::set<std::string_view, std::less<>> kernelTypes = {
        "autofs",     "binder",      "binfmt_misc",
        "bpf",        "cgroup",      "cgroup2",
        "configfs",   "debugfs",     "devpts",
        "devtmpfs",   "efivarfs",    "fusectl",
        "hugetlbfs",  "mqueue",      "nfsd",
        "nsfs",       "proc",        "pstore",
        "ramfs",      "rootfs",      "rpc_pipefs",
        "securityfs", "selinuxfs",   "sysfs",
        "tmpfs",      "tracefs",     "fuse.gvfsd-fuse",
        "fuse.lxcfs", "fuse.portal", "fuse.snapfuse",
    };
    if (kernelTypes.contains(mount.type)) {
        return true;
    }
    // A container's overlay lives under its engine's folder; an overlay root of a live system
    // holds the user's files and stays.
    if (mount.type == "overlay") {
        constexpr std::array<std::string_view, 5> engines = {
            "/var/lib/docker", "/var/lib/containers", "/var/lib/containerd", "/run/containerd",
            "/run/docker"};
        return std::any_of(engines.begin(), engines.end(),
                           [&](std::string_view f) { return under(mount.mountPoint, f); });
    }
    // A squashfs is dropped only as a snap's, told by its mount point or by the name of its image;
    // one mounted at /mnt/image from another file stays.
    if (mount.type == "squashfs") {
        return under(mount.mountPoint, "/snap") || under(mount.mountPoint, "/var/lib/snapd") ||
               mount.source.ends_with(".snap");
    }
    return false;
}

std::vector<MountEntry> realFileSystems(const std::vector<MountEntry>& mounts) {
    std::set<std::string, std::less<>> seen;
    std::vector<MountEntry> real;
    for (const auto& mount : mounts) {
        // Bind mounts and further mounts of one device share its major:minor, and the first in the
        // table wins. The pseudo check comes first so that a dropped mount does not claim the
        // number for itself.
        if (!isPseudoFileSystem(mount) && seen.insert(mount.majorMinor).second) {
            real.push_back(mount);
        }
    }
    return real;
}

std::expected<std::vector<MountEntry>, common::Error> readRealFileSystems(
    const std::filesystem::path& procRoot) {
    const auto path = procRoot / "self/mountinfo";
    const auto text = readKernelFile(path);
    if (!text) {
        return std::unexpected(common::Error{path.string() + ": cannot be read"});
    }
    const auto mounts = parseMountinfo(*text);
    if (!mounts) {
        return std::unexpected(mounts.error());
    }
    return realFileSystems(*mounts);
}

std::expected<FsUsage, common::Error> statFileSystem(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) {
        return std::unexpected(common::Error{std::strerror(errno)});
    }
    // Block counts are in units of f_frsize; f_bsize stands in where a file system reports 0.
    const std::uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
    FsUsage usage;
    usage.size = s.f_blocks * unit;
    // Used counts blocks reserved for root as free, while available leaves them out, so the two
    // need not add up to the size: of 1000 blocks with 100 free and 50 available, 900 are used.
    // The min keeps the unsigned difference from wrapping when more blocks are reported free than
    // exist.
    usage.used = (s.f_blocks - std::min(s.f_bfree, s.f_blocks)) * unit;
    usage.available = s.f_bavail * unit;
    return usage;
}

// One question to one mount, shared by the asking thread and the probe. Whichever lets go last
// frees it, so an answer that arrives after the deadline still has a place to go.
struct FsUsageProbe::Question {
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;                               // guarded by mutex
    std::expected<FsUsage, common::Error> answer{};  // guarded by mutex
};

FsUsageProbe::FsUsageProbe(Stat stat, std::chrono::milliseconds deadline)
    : m_stat(std::move(stat)), m_deadline(deadline) {}

std::vector<FileSystem> FsUsageProbe::probe(const std::vector<MountEntry>& mounts,
                                            std::stop_token stop) {
    // One deadline for all mounts, fixed before the first question: ten hanging mounts cost the
    // same wait as one.
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    std::vector<std::shared_ptr<Question>> questions;
    questions.reserve(mounts.size());
    for (const auto& mount : mounts) {
        // The earlier thread is still out or has answered since. Taking up its question keeps a
        // hanging mount at one thread while it stays listed, and a late answer is picked up here.
        if (const auto it = m_unanswered.find(mount.mountPoint); it != m_unanswered.end()) {
            questions.push_back(it->second);
            continue;
        }
        auto question = std::make_shared<Question>();
        try {
            // The thread owns copies of all it uses, because it may outlive this call and the
            // probe itself. It is detached since joining it would wait for the very call that
            // hangs, and it asks before taking the lock so that the waiting side can time out.
            std::thread([question, stat = m_stat, path = mount.mountPoint] {
                auto answer = stat(path);
                std::lock_guard lock(question->mutex);
                question->answer = std::move(answer);
                question->done = true;
                question->answered.notify_all();
            }).detach();
        } catch (const std::system_error& error) {
            // No thread got hold of this question, so it can be filled in without the lock and is
            // reported as a failure of this mount alone.
            question->answer = std::unexpected(common::Error{error.what()});
            question->done = true;
        }
        questions.push_back(std::move(question));
    }

    std::vector<FileSystem> rows;
    std::map<std::string, std::shared_ptr<Question>> unanswered;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        auto& question = *questions[i];
        FileSystem row;
        row.mount = mounts[i];
        std::unique_lock lock(question.mutex);
        // An answer already there is taken even when the deadline has passed. A stop request ends
        // the wait early, and mounts without an answer by then also show as not responding.
        if (!question.answered.wait_until(lock, stop, deadline, [&] { return question.done; })) {
            row.state = FileSystem::State::notResponding;
            unanswered.emplace(mounts[i].mountPoint, questions[i]);
        } else if (!question.answer) {
            row.state = FileSystem::State::failed;
            row.error = question.answer.error().message;
        } else if (question.answer->size == 0) {
            // A file system without blocks has no usage to show and gets no row, so there can be
            // fewer rows than mounts.
            continue;
        } else {
            row.usage = *question.answer;
        }
        rows.push_back(std::move(row));
    }
    // Replaces the old map as a whole, which drops the questions answered in this round and those
    // of mounts no longer listed.
    m_unanswered = std::move(unanswered);
    return rows;
}

}  // namespace telvix::monitor
