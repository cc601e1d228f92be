#include "monitor/gpu/gpu_memory.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "common/tokens.h"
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
    const std::string_view unit = trimmed(text.substr(static_cast<std::size_t>(ptr - text.data())));
    const std::uint64_t scale = unit.empty()    ? 1
                                : unit == "KiB" ? 1024
                                : unit == "MiB" ? 1 << 20
                                                : 0;
    if (scale == 0 || value > UINT64_MAX / scale) {
        return std::nullopt;
    }
    return value * scale;
}

void saturatingAdd(std::uint64_t& sum, std::uint64_t value) {
    sum = value > UINT64_MAX - sum ? UINT64_MAX : sum + value;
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
            auto& sum = key.starts_with("drm-memory-") ? memory : resident;
            if (const auto bytes = amount(value)) {
                sum = sum.value_or(0);
                saturatingAdd(*sum, *bytes);
            }
        }
    }
    const auto bytes = memory ? memory : resident;
    if (!drm || !bytes) {
        return std::nullopt;
    }
    client.bytes = *bytes;
    return client;
}

std::vector<ProcessGpuMemory> readProcessGpuMemory(const fs::path& procRoot) {
    std::vector<ProcessGpuMemory> found;
    std::error_code error;
    for (const auto& process : fs::directory_iterator(procRoot, error)) {
        const std::string name = process.path().filename().string();
        int pid = 0;
        const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec != std::errc{} || ptr != name.data() + name.size()) {
            continue;
        }
        std::set<std::pair<std::string, std::string>> clients;  // pdev, client id
        std::map<std::string, std::uint64_t> perGpu;
        std::error_code unreadable;  // another user's descriptors
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (!fs::read_symlink(fd.path(), gone).string().starts_with("/dev/dri/")) {
                continue;
            }
            const auto text = readKernelFile(process.path() / "fdinfo" / fd.path().filename());
            const auto client = text ? parseDrmFdinfo(*text) : std::nullopt;
            if (client && clients.emplace(client->pdev, client->clientId).second) {
                saturatingAdd(perGpu[client->pdev], client->bytes);
            }
        }
        if (perGpu.empty()) {
            continue;
        }
        const std::string command = readSysValue(process.path() / "comm");
        for (auto& [pdev, bytes] : perGpu) {
            found.push_back({pid, command, pdev, bytes});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.pid < b.pid;
    });
    return found;
}

}  // namespace telvix::monitor
