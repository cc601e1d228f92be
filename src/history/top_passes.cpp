/*
 * Decides for each due reading whether to wait, take it, or take it and close the minute, from the
 * machine's busy ticks since the last one taken.
 */
#include "history/top_passes.h"

#include "history/minute_rollup.h"

namespace telvix::history {

// At 100 ticks per second, an idleBusy of 500 ms becomes 50 ticks.
TopPasses::TopPasses(std::chrono::nanoseconds period, std::chrono::nanoseconds idleBusy,
                     long ticksPerSecond)
    : m_period(period),
      m_idleTicks(static_cast<std::uint64_t>(idleBusy.count() * ticksPerSecond / 1'000'000'000)) {}

TopPasses::Pass TopPasses::at(std::chrono::system_clock::time_point now,
                              std::optional<std::uint64_t> busyTicks) {
    const auto next =
        now + std::chrono::duration_cast<std::chrono::system_clock::duration>(m_period);
    // With a 10 s period, a reading at 12:00:52 is the last of its minute, as the next falls at
    // 12:01:02.
    const bool lastOfMinute = minuteStartNs(next) != minuteStartNs(now);
    // Busy time that steps back (a counter reset) says nothing of the span: take it.
    const bool idle = busyTicks && m_busyAtLast && *busyTicks >= *m_busyAtLast &&
                      *busyTicks - *m_busyAtLast < m_idleTicks;
    if (idle && !lastOfMinute) {
        return Pass::Wait;
    }
    m_busyAtLast = busyTicks;
    return lastOfMinute ? Pass::TakeAndClose : Pass::Take;
}

}  // namespace telvix::history
