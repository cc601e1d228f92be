#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace telvix::history {

// The time retention counts back from. It follows the time stamps of what is recorded, but
// never faster than time really passes on the boot clock (which runs through suspend and is
// never set): a wall clock set forward makes nothing look old, one set back is followed down.
// A run starts from the newest time already stored when that is earlier than its own stamps,
// so a gap of unknown length before the run counts for nothing either. Not thread-safe.
class RetentionClock {
public:
    // A difference from steady growth larger than this is the clock being set, not drift.
    static constexpr std::chrono::minutes kJumpTolerance{5};

    // What was recorded was stamped stamp at boot on the boot clock. Returns how far the stamp
    // jumped from where steady growth would have put it, when that is beyond the tolerance.
    std::optional<std::chrono::nanoseconds> observe(std::chrono::system_clock::time_point stamp,
                                                    std::chrono::nanoseconds boot);
    // The newest time in the file before this run wrote to it.
    void noteStored(std::chrono::system_clock::time_point newest);
    // None until something was recorded.
    std::optional<std::chrono::system_clock::time_point> reference() const { return m_reference; }

private:
    std::optional<std::chrono::system_clock::time_point> m_reference;
    std::optional<std::chrono::system_clock::time_point> m_stored;
    std::chrono::system_clock::time_point m_lastStamp;
    std::chrono::nanoseconds m_lastBoot{0};
};

// The boot clock: CLOCK_BOOTTIME.
std::chrono::nanoseconds bootClockNow();

// "forward by 40 days", "back by 3 hours", "forward by 12 minutes", to the nearest unit.
std::string jumpText(std::chrono::nanoseconds jump);

}  // namespace telvix::history
