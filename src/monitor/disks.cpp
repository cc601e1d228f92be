/*
 * Finds the physical disks among the devices in diskstats and turns their running counters into
 * throughput and busy time. A sample flows from the text through the line parser to the reader,
 * which filters by /sys and attaches the model, and then to the rates, which compare it with the
 * previous sample. Two memories carry over between samples: the reader's lookups by device name,
 * and the counters last seen. A failed reading leaves both as they were.
 */
#include "monitor/disks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/tokens.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

using common::nextLine;

// /proc/diskstats counts 512-byte sectors whatever the device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;

// Splits at runs of spaces and tabs, so the padded columns give no empty tokens. The views point
// into the line and last only as long as its text.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const auto begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > begin) {
            out.push_back(line.substr(begin, i - begin));
        }
    }
    return out;
}

bool toNumber(std::string_view token, std::uint64_t& value) {
    const auto* const end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // The token must be used up to its end: "12a", "-1" and a number beyond 64 bits all fail.
    return ec == std::errc{} && ptr == end;
}

// /proc/diskstats, one device a line (Documentation/admin-guide/iostats.rst):
//   major minor name  reads merged sectors ms  writes merged sectors ms  in_flight io_ms
//   weighted_ms [discards merged sectors ms]  [flushes ms]
// 14 fields up to 4.17, 18 from 4.18 (discards), 20 from 5.5 (flushes).
std::optional<DiskCounters> parseLine(std::string_view line) {
    const auto fields = tokens(line);
    if (fields.size() != 14 && fields.size() != 18 && fields.size() != 20) {
        return std::nullopt;
    }
    std::array<std::uint64_t, 20> numbers{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Field 2 is the name and its slot stays 0. A bad number in any other field drops the
        // whole line, even one that is not used below.
        if (i != 2 && !toNumber(fields[i], numbers[i])) {
            return std::nullopt;
        }
    }
    DiskCounters counters;
    counters.name = std::string(fields[2]);
    // Positions count from major as 0, so reads start at 3 and writes at 7, each with its sectors
    // two further on; io_ms is 12. The later kernels append their fields, which leaves these
    // places alone.
    counters.sectorsRead = numbers[5];
    counters.sectorsWritten = numbers[9];
    counters.ioTicksMs = numbers[12];
    return counters;
}

}  // namespace

std::expected<std::vector<DiskCounters>, common::Error> parseDiskstats(std::string_view text) {
    std::vector<DiskCounters> disks;
    bool anyLine = false;
    while (!text.empty()) {
        const auto line = nextLine(text);
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        anyLine = true;
        if (auto counters = parseLine(line)) {
            disks.push_back(std::move(*counters));
        }
    }
    // Blank lines do not count as lines, so an empty text is a valid reading without devices,
    // while text that yields nothing is an error.
    if (anyLine && disks.empty()) {
        return std::unexpected(common::Error{"diskstats: no well-formed line"});
    }
    return disks;
}

DiskReader::DiskReader(std::filesystem::path procRoot, std::filesystem::path sysRoot)
    : m_diskstats(std::move(procRoot) / "diskstats"), m_sysBlock(std::move(sysRoot) / "block") {}

// None means the device is not a physical disk; an empty string means it is one without a model.
// The caller relies on the difference. A failed check of the link counts as not physical.
std::optional<std::string> DiskReader::lookUp(const std::string& name) const {
    // /sys spells a slash in a device name as '!' ("cciss!c0d0").
    std::string entry = name;
    std::replace(entry.begin(), entry.end(), '/', '!');
    const auto folder = m_sysBlock / entry;
    std::error_code error;
    if (!std::filesystem::is_symlink(folder / "device", error)) {
        return std::nullopt;
    }
    return readSysValue(folder / "device/model");
}

std::expected<std::vector<Disk>, common::Error> DiskReader::read() {
    const auto text = m_diskstats.read();
    if (!text) {
        return std::unexpected(common::Error{m_diskstats.path().string() + ": cannot be read"});
    }
    auto counters = parseDiskstats(*text);
    if (!counters) {
        return std::unexpected(counters.error());
    }
    std::map<std::string, std::optional<std::string>, std::less<>> known;
    std::vector<Disk> disks;
    for (auto& device : *counters) {
        auto it = m_known.find(device.name);
        // The cache also holds the none of devices that were turned down, so loop and ram devices
        // do not cost a look into /sys on each reading.
        auto model = it != m_known.end() ? std::move(it->second) : lookUp(device.name);
        if (model) {
            disks.push_back(Disk{device, *model});
        }
        // Must follow the push above, which copies the device while its name is still in place.
        known.emplace(std::move(device.name), std::move(model));
    }
    // Devices gone from diskstats are forgotten, so one that comes back is looked up afresh.
    m_known = std::move(known);
    return disks;
}

std::vector<DiskActivity> DiskRates::update(
    const std::expected<std::vector<Disk>, common::Error>& disks,
    std::chrono::steady_clock::time_point at) {
    // Returning before m_rates is touched lets the next good reading average over the whole gap.
    if (!disks) {
        return {};
    }
    std::vector<std::pair<std::string, CounterRates<3>::Counters>> readings;
    readings.reserve(disks->size());
    for (const auto& disk : *disks) {
        const auto& c = disk.counters;
        // The order of the three counters fixes the meaning of rates[i][0] to rates[i][2] below.
        readings.emplace_back(
            c.name, CounterRates<3>::Counters{c.sectorsRead, c.sectorsWritten, c.ioTicksMs});
    }
    const auto rates = m_rates.update(readings, at);
    std::vector<DiskActivity> activity;
    activity.reserve(disks->size());
    // Rates come back in the order of the readings, so one index serves both. Over 2 seconds, 2048
    // sectors read are 1024 a second or 524288 bytes, and 500 ticks are 250 a second or 25
    // percent. A disk's first sample has zero rates but its real totals.
    for (std::size_t i = 0; i < disks->size(); ++i) {
        const auto& disk = (*disks)[i];
        constexpr double sectorBytes = kSectorBytes;
        // io ticks are milliseconds per second of wall time: 1000 per second is 100 % busy.
        activity.push_back(DiskActivity{
            disk.counters.name, disk.model, rates[i][0] * sectorBytes, rates[i][1] * sectorBytes,
            std::clamp(rates[i][2] / 10, 0.0, 100.0), disk.counters.sectorsRead * kSectorBytes,
            disk.counters.sectorsWritten * kSectorBytes});
    }
    return activity;
}

DiskSampler::DiskSampler(std::filesystem::path procRoot, std::filesystem::path sysRoot)
    : m_reader(std::move(procRoot), std::move(sysRoot)) {}

std::vector<DiskActivity> DiskSampler::sample(std::chrono::steady_clock::time_point at) {
    return m_rates.update(m_reader.read(), at);
}

}  // namespace telvix::monitor
