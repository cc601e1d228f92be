#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "monitor/gpu/drm_cards.h"

namespace telvix::monitor {

// Opens a counter of a kernel PMU for every task on one CPU, as perf_event_open(2) does; the
// errno when the kernel refuses.
using CounterOpener = std::function<std::expected<common::UniqueFd, int>(
    std::uint32_t type, std::uint64_t config, int cpu)>;

// perf_event_open(2) itself.
CounterOpener perfEventOpener();

// The busy time of an Intel card's engines, which i915 counts only in its PMU
// (/sys/bus/event_source/devices/i915, or i915_<PCI address> for a card of its own): one
// counter of nanoseconds per engine ("rcs0-busy", "vcs0-busy", ...). The kernel lets a user
// open them only when perf_event_paranoid is 0 or less, or with CAP_PERFMON. Used by one thread.
class EngineBusy {
public:
    using Clock = std::chrono::steady_clock;

    // The card's PMU under sysRoot; perf_event_paranoid under procRoot, to say why when refused.
    EngineBusy(const DrmCard& card, const std::filesystem::path& sysRoot,
               const std::filesystem::path& procRoot, const CounterOpener& open);

    // The busiest engine's share of the time since the previous call, 0..100; none at the
    // first call and whenever the counters cannot be read.
    std::optional<double> percent(Clock::time_point at);
    // Why there is no share: "not available: …"; empty while the counters are open.
    const std::string& unavailable() const { return m_unavailable; }

private:
    struct Engine {
        common::UniqueFd counter;
        std::optional<std::uint64_t> lastNs;
    };

    std::vector<Engine> m_engines;
    Clock::time_point m_lastAt;
    std::string m_unavailable;
};

}  // namespace telvix::monitor
