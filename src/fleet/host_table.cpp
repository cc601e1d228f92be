/*
 * Turns parsed query answers into one row per host, ready to show and sorted by a chosen column.
 * Current values and the last hour arrive separately: setCurrent() rebuilds the rows, while
 * setLastHour() keeps its lines in a map by host, from which fillLastHour() copies them into the
 * rows. Either may therefore come first. The chosen column and direction outlive both, and rows
 * are put back in that order after each rebuild.
 */
#include "fleet/host_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace telvix::fleet {
namespace {

// The latest value of each host's series; NaN counts as none.
std::map<HostKey, double> latestByHost(const std::vector<Series>& series) {
    std::map<HostKey, double> out;
    for (const Series& s : series) {
        // Points are in time order, so the last one is the latest. If it is NaN the host gets no
        // entry, even when earlier points had values.
        if (!s.points.empty() && !std::isnan(s.points.back().value)) {
            out[s.host] = s.points.back().value;
        }
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Orders rows by one column, those without a value last whichever the direction.
struct RowOrder {
    Column column;
    bool descending;

    static bool hostLess(const HostRow& a, const HostRow& b) {
        if (a.key.instance != b.key.instance) {
            return naturalLess(a.key.instance, b.key.instance);
        }
        return naturalLess(a.key.job, b.key.job);
    }

    std::optional<double> valueOf(const HostRow& row) const {
        if (column == Column::State) {
            return static_cast<double>(row.state);
        }
        // Host and State are columns 0 and 1 and have no slot in now: Cpu, column 2, reads now[0]
        // and Temperature, column 6, reads now[4]. Host must not get here, as its index would wrap
        // around.
        return row.now[static_cast<std::size_t>(column) - 2];
    }

    bool operator()(const HostRow& a, const HostRow& b) const {
        if (column == Column::Host) {
            return descending ? hostLess(b, a) : hostLess(a, b);
        }
        const auto x = valueOf(a);
        const auto y = valueOf(b);
        // Decided before the direction is looked at, which is what keeps rows without a value last
        // both ways.
        if (x.has_value() != y.has_value()) {
            return x.has_value();
        }
        // latestByHost() lets no NaN through, so these comparisons give the consistent order that
        // sorting requires.
        if (x && *x != *y) {
            return descending ? *x > *y : *x < *y;
        }
        // Equal values, or none on both sides, fall back to the host in ascending order, whatever
        // the direction.
        return hostLess(a, b);
    }
};

}  // namespace

// Walks both texts at once, with an index each because runs of digits may differ in length. For
// "host9" and "host10" the letters match, then the runs "9" and "10" have lengths 1 and 2, so
// "host9" is less. Comparing lengths and then digits avoids converting to an integer, so a run of
// any length cannot overflow.
bool naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t si = i;
            const std::size_t sj = j;
            while (i < a.size() && isDigit(a[i])) {
                ++i;
            }
            while (j < b.size() && isDigit(b[j])) {
                ++j;
            }
            // Without leading zeros, the longer run is the larger number.
            std::string_view x = a.substr(si, i - si);
            std::string_view y = b.substr(sj, j - sj);
            const auto trim = [](std::string_view& run) {
                // One digit is left standing, so "0" and "000" both become "0" and count as equal.
                while (run.size() > 1 && run.front() == '0') {
                    run.remove_prefix(1);
                }
            };
            trim(x);
            trim(y);
            if (x.size() != y.size()) {
                return x.size() < y.size();
            }
            if (x != y) {
                return x < y;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    // At least one text is used up here; the one with less left comes first, as "web" before
    // "web1".
    if (a.size() - i != b.size() - j) {
        return a.size() - i < b.size() - j;
    }
    // Only texts that differ in leading zeros, or not at all, get here. "host01" and "host1" are
    // ordered by their bytes, so that two different names never tie.
    return a < b;
}

void HostTable::setCurrent(const CurrentAnswers& answers) {
    const auto up = latestByHost(answers.up);
    std::array<std::map<HostKey, double>, kMeasureCount> measures;
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
        measures[m] = latestByHost(answers.measures[m]);
    }
    m_rows.clear();
    for (const Series& s : answers.up) {
        HostRow row;
        row.key = s.host;
        // A host whose up series has no usable latest value stays Unknown, and still shows its
        // measures.
        if (const auto it = up.find(s.host); it != up.end()) {
            row.state = it->second > 0 ? HostState::Up : HostState::Down;
        }
        // A rate over the last minutes still counts the samples from before a host went down.
        for (std::size_t m = 0; m < kMeasureCount && row.state != HostState::Down; ++m) {
            if (const auto it = measures[m].find(s.host); it != measures[m].end()) {
                row.now[m] = it->second;
            }
        }
        fillLastHour(row);
        m_rows.push_back(std::move(row));
    }
    // A host listed twice (two series of one job and instance) is shown once.
    std::ranges::sort(m_rows, {}, &HostRow::key);
    // unique() only drops neighbours, hence the sort by key just before. Which duplicate survives
    // does not matter: state, values and lines were all looked up by the same key.
    const auto [first, last] = std::ranges::unique(m_rows, {}, &HostRow::key);
    m_rows.erase(first, last);
    m_currentAt = answers.at;
    // The sort by key above undid the chosen order.
    sort();
}

void HostTable::setLastHour(const LastHourAnswers& answers) {
    m_lastHour.clear();
    const double step = static_cast<double>(answers.step.count());
    if (step <= 0 || answers.to < answers.from) {
        return;
    }
    // Both ends of the range count: 3600 seconds in steps of 60 give 61 slots.
    const auto length =
        static_cast<std::size_t>(std::floor((answers.to - answers.from) / step)) + 1;
    const auto fill = [&](const std::vector<Series>& series, std::size_t column) {
        for (const Series& s : series) {
            auto& line = m_lastHour[s.host][column];
            line.assign(length, std::numeric_limits<double>::quiet_NaN());
            for (const Point& p : s.points) {
                // Picks the nearest slot: with from at 1000 and a step of 60, a point at 1121
                // gives 2.02 and lands in slot 2. Points outside the range are dropped, and slots
                // without a point stay NaN.
                const double at = std::round((p.t - answers.from) / step);
                if (at >= 0 && at < static_cast<double>(length)) {
                    line[static_cast<std::size_t>(at)] = p.value;
                }
            }
        }
    };
    fill(answers.up, 0);
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
        fill(answers.measures[m], 1 + m);
    }
    // Hosts Prometheus has no range for keep empty lines; the rest are as long as the range.
    for (auto& [key, lines] : m_lastHour) {
        for (Sparkline& line : lines) {
            if (line.empty()) {
                line.assign(length, std::numeric_limits<double>::quiet_NaN());
            }
        }
    }
    // Rows already listed get the new lines now; rows built later get them in setCurrent().
    for (HostRow& row : m_rows) {
        fillLastHour(row);
    }
}

void HostTable::fillLastHour(HostRow& row) const {
    if (const auto it = m_lastHour.find(row.key); it != m_lastHour.end()) {
        row.lastHour = it->second;
    } else {
        row.lastHour = {};
    }
}

void HostTable::sortBy(Column column, bool descending) {
    m_column = column;
    m_descending = descending;
    sort();
}

void HostTable::sort() {
    std::ranges::stable_sort(m_rows, RowOrder{m_column, m_descending});
}

// The sort column and direction are kept for the next answers.
void HostTable::clear() {
    m_rows.clear();
    m_lastHour.clear();
    m_currentAt.reset();
}

}  // namespace telvix::fleet
