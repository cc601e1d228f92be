#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace telvix::monitor {

// Per-second rates of the counters of named things (disks, interfaces) between successive
// readings of all of them. Used by one thread.
//
// A name seen for the first time, or seen again after missing from a reading, starts from zero:
// its first reading only sets the baseline. A reading in which any counter of a name stepped
// backwards (the device was replaced or its driver reset it) gives zeros and no baseline, so
// the name starts over with its next reading; a spike against either the old or the fallen
// value is never shown.
template <std::size_t N>
class CounterRates {
public:
    using Counters = std::array<std::uint64_t, N>;
    using Rates = std::array<double, N>;
    using Clock = std::chrono::steady_clock;

    // Rates for each reading, in the order given. Names missing from readings are forgotten.
    std::vector<Rates> update(const std::vector<std::pair<std::string, Counters>>& readings,
                              Clock::time_point at) {
        const double seconds = std::chrono::duration<double>(at - m_lastAt).count();
        std::map<std::string, Counters, std::less<>> next;
        std::vector<Rates> rates(readings.size(), Rates{});
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const auto& [name, counters] = readings[i];
            const auto previous = m_last.find(name);
            if (previous == m_last.end()) {
                next.emplace(name, counters);
                continue;
            }
            bool steppedBack = false;
            for (std::size_t c = 0; c < N; ++c) {
                steppedBack = steppedBack || counters[c] < previous->second[c];
            }
            if (steppedBack) {
                continue;
            }
            if (seconds > 0) {
                for (std::size_t c = 0; c < N; ++c) {
                    rates[i][c] = static_cast<double>(counters[c] - previous->second[c]) / seconds;
                }
            }
            next.emplace(name, counters);
        }
        m_last = std::move(next);
        m_lastAt = at;
        return rates;
    }

private:
    std::map<std::string, Counters, std::less<>> m_last;
    Clock::time_point m_lastAt;
};

}  // namespace telvix::monitor
