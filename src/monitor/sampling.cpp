#include "monitor/sampling.h"

#include <cstdint>
#include <utility>

namespace telvix::monitor {
namespace {

// A total smaller than before means an interface went away or its counters were reset: no
// rate can be told for that span, and the unsigned difference would wrap to a huge one.
double rate(std::uint64_t previous, std::uint64_t current, double seconds) {
    return current >= previous ? static_cast<double>(current - previous) / seconds : 0;
}

}  // namespace

NetRates::Rates NetRates::update(const std::optional<NetTotals>& totals,
                                 std::chrono::steady_clock::time_point at) {
    if (!totals) {
        return {};
    }
    Rates rates;
    if (m_last) {
        const double seconds = std::chrono::duration<double>(at - m_lastAt).count();
        if (seconds > 0) {
            rates.up = rate(m_last->sent, totals->sent, seconds);
            rates.down = rate(m_last->received, totals->received, seconds);
        }
    }
    m_last = totals;
    m_lastAt = at;
    return rates;
}

}  // namespace telvix::monitor
