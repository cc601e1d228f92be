/*
 * Walks a /proc root for processes that have a GPU device open and totals the memory each holds
 * per card. scan lists the PIDs and passes over most of those last seen without GPU memory; for
 * the rest gpuMemoryOf picks the descriptors that lead below /dev/dri/ and has parseDrmFdinfo read
 * their fdinfo text. A process can end at any step, so a failed open or read yields nothing for it
 * and the scan goes on. What was learned of each PID is kept for the next scan.
 */
#include "monitor/gpu/gpu_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "common/tokens.h"
#include "common/unique_fd.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "102400 KiB", "3 MiB" or a count of bytes.
std::optional<std::uint64_t> amount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr == text.data()) {
        return std::nullopt;
    }
    // For "102400 KiB" the number ends before " KiB", which trims to a scale of 1024 and gives
    // 104857600 bytes. An unknown unit gets scale 0, which is turned away below.
    const std::string_view unit = trimmed(text.substr(static_cast<std::size_t>(ptr - text.data())));
    const std::uint64_t scale = unit.empty()    ? 1
                                : unit == "KiB" ? 1024
                                : unit == "MiB" ? 1 << 20
                                                : 0;
    // Dividing the limit tests for overflow before the multiplication could wrap; the test for 0
    // must come first, as it guards the division.
    if (scale == 0 || value > UINT64_MAX / scale) {
        return std::nullopt;
    }
    return value * scale;
}

// The room left, UINT64_MAX - sum, cannot wrap, so it is compared instead of the sum itself; a
// total that would overflow stays at the maximum.
void saturatingAdd(std::uint64_t& sum, std::uint64_t value) {
    sum = value > UINT64_MAX - sum ? UINT64_MAX : sum + value;
}

std::optional<int> pidOf(std::string_view name) {
    int pid = 0;
    const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || ptr != name.data() + name.size() || name.empty()) {
        return std::nullopt;
    }
    return pid;
}

// The names in a folder opened relative to dir; empty when it cannot be read (another user's
// descriptors, a process that ended).
std::vector<std::string> entriesOf(int dir, const char* folder) {
    std::vector<std::string> names;
    const int fd = ::openat(dir, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    // On success the listing owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed by hand.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

std::vector<int> processIds(int proc) {
    std::vector<int> pids;
    for (const std::string& name : entriesOf(proc, ".")) {
        if (const auto pid = pidOf(name)) {
            pids.push_back(*pid);
        }
    }
    return pids;
}

// The process's memory on each GPU it has open, by the GPU's PCI address.
std::map<std::string, std::uint64_t> gpuMemoryOf(int proc, int pid) {
    std::map<std::string, std::uint64_t> perGpu;
    const std::string folder = std::to_string(pid);
    const std::string fds = folder + "/fd";
    const common::UniqueFd fdFolder(
        ::openat(proc, fds.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdFolder) {
        return perGpu;
    }
    // A client's descriptors all report the same memory. If descriptors 5 and 9 both belong to
    // client 12 of one card, the second emplace inserts nothing and the bytes are added once.
    std::set<std::pair<std::string, std::string>> clients;  // pdev, client id
    constexpr std::string_view kDri = "/dev/dri/";
    for (const std::string& fd : entriesOf(fdFolder.get(), ".")) {
        // Only the first characters matter, so a longer target may be cut off. readlinkat adds no
        // terminating zero, hence the views built from the length.
        char target[64];
        const ssize_t length = ::readlinkat(fdFolder.get(), fd.c_str(), target, sizeof target);
        // The size is cast to signed so that a failed readlinkat, -1, counts as too short instead
        // of turning into a huge unsigned number.
        if (length < static_cast<ssize_t>(kDri.size()) ||
            std::string_view(target, static_cast<std::size_t>(length)).substr(0, kDri.size()) !=
                kDri) {
            continue;
        }
        const common::UniqueFd info(
            ::openat(proc, (folder + "/fdinfo/" + fd).c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        char chunk[4096];
        ssize_t n = 0;
        // The text may arrive in several pieces, so it is read until 0 or an error. If the open
        // failed, text stays empty and the parser returns none.
        while (info && (n = ::read(info.get(), chunk, sizeof chunk)) > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        const auto client = parseDrmFdinfo(text);
        if (client && clients.emplace(client->pdev, client->clientId).second) {
            saturatingAdd(perGpu[client->pdev], client->bytes);
        }
    }
    return perGpu;
}

}  // namespace

std::optional<DrmClientMemory> parseDrmFdinfo(std::string_view text) {
    DrmClientMemory client;
    std::optional<std::uint64_t> memory;
    std::optional<std::uint64_t> resident;
    bool drm = false;
    while (!text.empty()) {
        const std::string_view line = common::nextLine(text);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !line.starts_with("drm-")) {
            continue;
        }
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (key == "drm-driver") {
            drm = true;
        } else if (key == "drm-pdev") {
            client.pdev = value;
        } else if (key == "drm-client-id") {
            client.clientId = value;
        } else if (key.starts_with("drm-memory-") || key.starts_with("drm-resident-")) {
            // The two families are summed apart, since adding them could count the same memory
            // twice. "drm-memory-vram: 2 MiB" and "drm-memory-gtt: 1024 KiB" make 3145728 in
            // memory, and resident is then ignored.
            auto& sum = key.starts_with("drm-memory-") ? memory : resident;
            if (const auto bytes = amount(value)) {
                sum = sum.value_or(0);
                saturatingAdd(*sum, *bytes);
            }
        }
    }
    // The optionals tell a driver that reports 0 from one that reports nothing: the first still
    // gives a client, with 0 bytes.
    const auto bytes = memory ? memory : resident;
    if (!drm || !bytes) {
        return std::nullopt;
    }
    client.bytes = *bytes;
    return client;
}

GpuMemoryScanner::GpuMemoryScanner(fs::path procRoot) : m_procRoot(std::move(procRoot)) {}

std::vector<ProcessGpuMemory> GpuMemoryScanner::scan() {
    ++m_scans;
    std::vector<ProcessGpuMemory> found;
    std::unordered_map<int, bool> seen;
    seen.reserve(m_usesGpu.size());
    const common::UniqueFd proc(::open(m_procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const int pid : processIds(proc.get())) {
        // A PID not in the map is looked at straight away. A known one without GPU memory waits
        // its turn: PID 100 comes up at scans 12, 28 and so on, where the sum divides by 16.
        const auto known = m_usesGpu.find(pid);
        // Spread over the scans, so each takes about the same share of the processes.
        if (known != m_usesGpu.end() && !known->second &&
            (static_cast<unsigned>(pid) + m_scans) % kRecheck != 0) {
            seen.emplace(pid, false);
            continue;
        }
        const auto perGpu = gpuMemoryOf(proc.get(), pid);
        seen.emplace(pid, !perGpu.empty());
        if (perGpu.empty()) {
            continue;
        }
        const std::string command = readSysValue(m_procRoot / std::to_string(pid) / "comm");
        for (const auto& [pdev, bytes] : perGpu) {
            found.push_back({pid, command, pdev, bytes});
        }
    }
    // Replacing the whole map forgets the processes that have ended, so it does not grow without
    // end.
    m_usesGpu = std::move(seen);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.pid < b.pid;
    });
    return found;
}

}  // namespace telvix::monitor
