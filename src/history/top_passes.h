#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace telvix::history {

// Which of the top-process collector's due readings are taken. A due reading waits while the
// whole machine was busy for less than idleBusy (summed over its CPUs) since the last reading
// taken: what little the processes used meanwhile is not lost, as the next reading's totals
// cover the longer span. The last reading due in each minute is always taken, so every minute
// has its own, and it closes its minute at once rather than at the next minute's first.
class TopPasses {
public:
    enum class Pass { Wait, Take, TakeAndClose };

    TopPasses(std::chrono::nanoseconds period, std::chrono::nanoseconds idleBusy,
              long ticksPerSecond);

    // For the reading due at wall time now; busyTicks: the machine's busy clock ticks since
    // boot, none when unknown (then every reading is taken).
    Pass at(std::chrono::system_clock::time_point now, std::optional<std::uint64_t> busyTicks);

private:
    const std::chrono::nanoseconds m_period;
    const std::uint64_t m_idleTicks;
    std::optional<std::uint64_t> m_busyAtLast;  // of the last reading taken
};

}  // namespace telvix::history
