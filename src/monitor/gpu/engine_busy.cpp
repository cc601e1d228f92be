/*
 * Turns the busy counters of a card's engines into one percentage. The constructor finds the
 * card's PMU folder, takes the type, CPU and event encodings from it and opens one counter per
 * busy event; percent divides each counter's growth by the time since the previous call. Opening
 * is all or nothing: at the first refusal the counters are dropped and the reason is kept. Each
 * share rests on the counts and the time stored by the call before.
 */
#include "monitor/gpu/engine_busy.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "monitor/kernel_file.h"

namespace telvix::monitor {
namespace {

namespace fs = std::filesystem;

// Text after the number is allowed, so a CPU list such as "0-3" gives 0; text that does not begin
// with a number gives none.
template <typename T>
std::optional<T> leadingNumber(std::string_view text, int base = 10) {
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || ptr == text.data()) {
        return std::nullopt;
    }
    return value;
}

// The PMU of an integrated card is named after its driver; a card of its own adds its PCI
// address with underscores for the colons.
fs::path pmuFolder(const DrmCard& card, const fs::path& sysRoot) {
    const fs::path devices = sysRoot / "bus" / "event_source" / "devices";
    std::string own = card.driver + "_" + card.pciAddress;
    std::replace(own.begin(), own.end(), ':', '_');
    // The name with the address is tried first, "i915_0000_03_00.0" for a card at 0000:03:00.0,
    // and the bare driver name second.
    for (const fs::path& candidate : {devices / own, devices / card.driver}) {
        std::error_code error;
        if (fs::exists(candidate / "type", error)) {
            return candidate;
        }
    }
    return {};
}

// An event file holds its encoding, "config=0x3000".
std::optional<std::uint64_t> eventConfig(const std::string& text) {
    if (!text.starts_with("config=0x")) {
        return std::nullopt;
    }
    // Nine is the length of "config=0x"; the prefix has to go because from_chars reads only the
    // digits, here "3000" in base 16.
    return leadingNumber<std::uint64_t>(std::string_view(text).substr(9), 16);
}

std::string refusal(int error, const fs::path& procRoot) {
    if (error != EACCES && error != EPERM) {
        return "not available: " + std::generic_category().message(error);
    }
    const std::string paranoid = readSysValue(procRoot / "sys" / "kernel" / "perf_event_paranoid");
    if (paranoid.empty()) {
        return "not available: permission denied (needs CAP_PERFMON)";
    }
    return "not available: perf_event_paranoid is " + paranoid +
           " (needs 0 or less, or CAP_PERFMON)";
}

}  // namespace

CounterOpener perfEventOpener() {
    return [](std::uint32_t type, std::uint64_t config,
              int cpu) -> std::expected<common::UniqueFd, int> {
        perf_event_attr attr{};
        attr.type = type;
        attr.size = sizeof attr;
        attr.config = config;
        // Pid -1 with a CPU counts every task there, and group -1 leaves the counter on its own.
        // The call goes through syscall because glibc has no wrapper for it.
        const long fd = ::syscall(SYS_perf_event_open, &attr, -1, cpu, -1, PERF_FLAG_FD_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(errno);
        }
        return common::UniqueFd(static_cast<int>(fd));
    };
}

EngineBusy::EngineBusy(const DrmCard& card, const fs::path& sysRoot, const fs::path& procRoot,
                       const CounterOpener& open) {
    const fs::path pmu = pmuFolder(card, sysRoot);
    if (pmu.empty()) {
        m_unavailable = "not available: the kernel offers no " + card.driver + " PMU";
        return;
    }
    const auto type = leadingNumber<std::uint32_t>(readSysValue(pmu / "type"));
    // The PMU counts for the whole device; it takes its counters on the CPU it names.
    const int cpu = leadingNumber<int>(readSysValue(pmu / "cpumask")).value_or(0);
    std::vector<std::uint64_t> configs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(pmu / "events", error)) {
        if (entry.path().filename().string().ends_with("-busy")) {
            if (const auto config = eventConfig(readSysValue(entry.path()))) {
                configs.push_back(*config);
            }
        }
    }
    if (!type || configs.empty()) {
        m_unavailable = "not available: the " + card.driver + " PMU has no engine busy counters";
        return;
    }
    std::sort(configs.begin(), configs.end());
    for (const std::uint64_t config : configs) {
        auto counter = open(*type, config, cpu);
        if (!counter) {
            // Engines opened before the refusal are given up too, so a share is not drawn from
            // only some of them.
            m_engines.clear();
            m_unavailable = refusal(counter.error(), procRoot);
            return;
        }
        m_engines.push_back({std::move(*counter), std::nullopt});
    }
}

std::optional<double> EngineBusy::percent(Clock::time_point at) {
    const double elapsedNs = std::chrono::duration<double, std::nano>(at - m_lastAt).count();
    std::optional<double> busiest;
    for (Engine& engine : m_engines) {
        std::uint64_t ns = 0;
        // With read_format left at 0 a read yields one 8-byte count. After a failure the old count
        // is dropped, because m_lastAt moves on and a later difference would cover more time than
        // elapsedNs.
        if (::read(engine.counter.get(), &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns)) {
            engine.lastNs.reset();
            continue;
        }
        if (engine.lastNs && ns >= *engine.lastNs && elapsedNs > 0) {
            // A counter that grew by 250000000 ns in a second gives 25; the cap below absorbs a
            // count slightly ahead of the clock.
            const double share = static_cast<double>(ns - *engine.lastNs) / elapsedNs * 100;
            busiest = std::max(busiest.value_or(0), std::min(share, 100.0));
        }
        // Also stored when the count went back, so the next call measures from the new value.
        engine.lastNs = ns;
    }
    m_lastAt = at;
    return busiest;
}

}  // namespace telvix::monitor
