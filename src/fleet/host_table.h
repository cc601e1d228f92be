#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "fleet/answer.h"
#include "fleet/queries.h"

namespace telvix::fleet {

enum class Column { Host, State, Cpu, Memory, Network, Disk, Temperature };
inline constexpr std::size_t kColumnCount = 7;

// The measures of the columns after Host and State, in their order.
inline constexpr std::array kTableMeasures{Measure::Cpu, Measure::Memory, Measure::Network,
                                           Measure::Disk, Measure::Temperature};
inline constexpr std::size_t kMeasureCount = kTableMeasures.size();

// Down sorts first, so sorting by state brings the hosts in trouble to the top.
enum class HostState { Down, Unknown, Up };

// The last hour of one column: a value per step, NaN where there is none.
using Sparkline = std::vector<double>;

struct HostRow {
    HostKey key;
    HostState state = HostState::Unknown;
    std::array<std::optional<double>, kMeasureCount> now;
    // `up` (1 or 0) first, then the measures; empty until the last hour has been read.
    std::array<Sparkline, 1 + kMeasureCount> lastHour;
};

// Prometheus' answers to the instant queries of one refresh, all evaluated at `at`.
struct CurrentAnswers {
    double at = 0;
    std::vector<Series> up;
    std::array<std::vector<Series>, kMeasureCount> measures;
};

// Its answers to the range queries over the last hour.
struct LastHourAnswers {
    double from = 0;
    double to = 0;
    std::chrono::seconds step{60};
    std::vector<Series> up;
    std::array<std::vector<Series>, kMeasureCount> measures;
};

// The fleet as a table of hosts, sorted by one column. What it holds is replaced by each
// answer, so it stays the size of the fleet however long it runs. Used by one thread.
class HostTable {
public:
    // Lists exactly the hosts of answers.up; a host gone from it is dropped.
    void setCurrent(const CurrentAnswers& answers);
    void setLastHour(const LastHourAnswers& answers);
    void sortBy(Column column, bool descending);
    void clear();

    const std::vector<HostRow>& rows() const { return m_rows; }
    // When the values shown were evaluated (seconds since the epoch); none before the first.
    std::optional<double> currentAt() const { return m_currentAt; }
    Column sortColumn() const { return m_column; }
    bool descending() const { return m_descending; }

private:
    void sort();
    void fillLastHour(HostRow& row) const;

    std::vector<HostRow> m_rows;
    std::map<HostKey, std::array<Sparkline, 1 + kMeasureCount>> m_lastHour;
    std::optional<double> m_currentAt;
    Column m_column = Column::Host;
    bool m_descending = false;
};

// "host10" after "host9": runs of digits compare by their number, the rest byte by byte.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace telvix::fleet
