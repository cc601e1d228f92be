#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Every value a sample carries, declared once: what the views, the history and its files make
// of it follows from its entry here.
namespace telvix::monitor {

enum class Unit {
    Percent,           // a share, 0..100
    BytesPerSecond,    // a byte rate
    Celsius,           // degrees
    SecondsPerSecond,  // time spent in a state per second of wall time, 0..1 per resource
    Seconds,           // a length of time
    Bytes,             // an amount of memory
    Watts,             // power drawn
    Volts,             // electric potential
    Amperes,           // electric current
    Rpm,               // revolutions per minute
};

// A value in the unit's form a person reads: "12.5 %", "1.5 MiB/s", "45.5 °C", "0.012 s/s",
// "2.0 GiB", "35.2 W", "1.125 V", "2400 RPM".
// A full stop whatever the locale.
std::string readable(Unit unit, double value);

// The values of a sample, in the order of kMetrics.
enum class Metric : std::size_t {
    Cpu,          // whole-machine busy share
    Ram,          // memory used share
    Swap,         // swap used share
    NetUp,        // bytes sent per second, every interface but loopback
    NetDown,      // bytes received per second, every interface but loopback
    DiskRead,     // bytes read per second, every physical disk
    DiskWrite,    // bytes written per second, every physical disk
    Temperature,  // hottest processor sensor
    // Pressure stall information: the share of the last 10 s in which some (or all non-idle)
    // tasks stalled on the resource; the stalled time per second since the previous sample;
    // the stalled time since boot.
    CpuSomeShare,
    CpuFullShare,
    MemorySomeShare,
    MemoryFullShare,
    IoSomeShare,
    IoFullShare,
    CpuSomeStall,
    CpuFullStall,
    MemorySomeStall,
    MemoryFullStall,
    IoSomeStall,
    IoFullStall,
    CpuSomeStalled,
    CpuFullStalled,
    MemorySomeStalled,
    MemoryFullStalled,
    IoSomeStalled,
    IoFullStalled,
    // The batteries together: charge, the power they give or take, the time until empty (while
    // discharging) or full (while charging).
    BatteryCharge,
    BatteryPower,
    BatteryTimeToEmpty,
    BatteryTimeToFull,
    // The GPUs: the busiest one's share, the memory in use on all of them, the hottest one's
    // temperature, the power all of them draw.
    GpuBusy,
    GpuMemory,
    GpuTemperature,
    GpuPower,
    FastestFan,  // the fastest fan's speed
};

// What the history records for a sample that lacks the value.
enum class Missing {
    Zero,   // 0, as the live views show a failed reading
    Empty,  // nothing: the machine does not offer it
};

struct MetricDef {
    Metric id;
    // The history's column and the range CSV's header; empty when the value is not recorded.
    std::string_view key;
    std::string_view label;
    Unit unit;
    int decimals;  // in the range CSV
    Missing missing;
    // The history layout (PRAGMA user_version) that added the column; 0 when not recorded. A
    // column added later comes after every earlier one, so stored rows keep their meaning.
    int sinceLayout;
    // The tab that lists the value as a line "label: value" under its own views; empty for none.
    std::string_view tab;
};

inline constexpr std::array kMetrics{
    MetricDef{Metric::Cpu, "cpu_pct", "CPU", Unit::Percent, 3, Missing::Zero, 1, ""},
    MetricDef{Metric::Ram, "ram_pct", "Memory", Unit::Percent, 3, Missing::Zero, 1, ""},
    MetricDef{Metric::Swap, "swap_pct", "Swap", Unit::Percent, 3, Missing::Empty, 1, ""},
    MetricDef{Metric::NetUp, "net_up_bps", "Network upload", Unit::BytesPerSecond, 0, Missing::Zero,
              1, ""},
    MetricDef{Metric::NetDown, "net_down_bps", "Network download", Unit::BytesPerSecond, 0,
              Missing::Zero, 1, ""},
    MetricDef{Metric::DiskRead, "disk_read_bps", "Disk read", Unit::BytesPerSecond, 0,
              Missing::Zero, 1, ""},
    MetricDef{Metric::DiskWrite, "disk_write_bps", "Disk write", Unit::BytesPerSecond, 0,
              Missing::Zero, 1, ""},
    MetricDef{Metric::Temperature, "temp_c", "Hottest processor", Unit::Celsius, 1, Missing::Empty,
              1, ""},
    MetricDef{Metric::CpuSomeShare, "", "CPU pressure, some, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "CPU"},
    MetricDef{Metric::CpuFullShare, "", "CPU pressure, full, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "CPU"},
    MetricDef{Metric::MemorySomeShare, "", "Memory pressure, some, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "Memory"},
    MetricDef{Metric::MemoryFullShare, "", "Memory pressure, full, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "Memory"},
    MetricDef{Metric::IoSomeShare, "", "I/O pressure, some, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "Memory"},
    MetricDef{Metric::IoFullShare, "", "I/O pressure, full, last 10 s", Unit::Percent, 2,
              Missing::Empty, 0, "Memory"},
    MetricDef{Metric::CpuSomeStall, "cpu_some_stall_sps", "CPU stalled, some",
              Unit::SecondsPerSecond, 6, Missing::Empty, 2, "CPU"},
    MetricDef{Metric::CpuFullStall, "cpu_full_stall_sps", "CPU stalled, full",
              Unit::SecondsPerSecond, 6, Missing::Empty, 2, "CPU"},
    MetricDef{Metric::MemorySomeStall, "mem_some_stall_sps", "Memory stalled, some",
              Unit::SecondsPerSecond, 6, Missing::Empty, 2, "Memory"},
    MetricDef{Metric::MemoryFullStall, "mem_full_stall_sps", "Memory stalled, full",
              Unit::SecondsPerSecond, 6, Missing::Empty, 2, "Memory"},
    MetricDef{Metric::IoSomeStall, "io_some_stall_sps", "I/O stalled, some", Unit::SecondsPerSecond,
              6, Missing::Empty, 2, "Memory"},
    MetricDef{Metric::IoFullStall, "io_full_stall_sps", "I/O stalled, full", Unit::SecondsPerSecond,
              6, Missing::Empty, 2, "Memory"},
    MetricDef{Metric::CpuSomeStalled, "", "CPU stalled since boot, some", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::CpuFullStalled, "", "CPU stalled since boot, full", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::MemorySomeStalled, "", "Memory stalled since boot, some", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::MemoryFullStalled, "", "Memory stalled since boot, full", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::IoSomeStalled, "", "I/O stalled since boot, some", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::IoFullStalled, "", "I/O stalled since boot, full", Unit::Seconds, 6,
              Missing::Empty, 0, ""},
    MetricDef{Metric::BatteryCharge, "battery_pct", "Battery charge", Unit::Percent, 2,
              Missing::Empty, 5, ""},
    MetricDef{Metric::BatteryPower, "battery_w", "Battery power", Unit::Watts, 3, Missing::Empty, 5,
              ""},
    MetricDef{Metric::BatteryTimeToEmpty, "battery_empty_s", "Battery time to empty", Unit::Seconds,
              0, Missing::Empty, 5, ""},
    MetricDef{Metric::BatteryTimeToFull, "battery_full_s", "Battery time to full", Unit::Seconds, 0,
              Missing::Empty, 5, ""},
    MetricDef{Metric::GpuBusy, "gpu_busy_pct", "Busiest GPU", Unit::Percent, 1, Missing::Empty, 6,
              ""},
    MetricDef{Metric::GpuMemory, "gpu_mem_bytes", "GPU memory used", Unit::Bytes, 0, Missing::Empty,
              6, ""},
    MetricDef{Metric::GpuTemperature, "gpu_temp_c", "Hottest GPU", Unit::Celsius, 1, Missing::Empty,
              6, ""},
    MetricDef{Metric::GpuPower, "gpu_power_w", "GPU power", Unit::Watts, 1, Missing::Empty, 6, ""},
    MetricDef{Metric::FastestFan, "fan_max_rpm", "Fastest fan", Unit::Rpm, 0, Missing::Empty, 7,
              ""},
};

inline constexpr std::size_t kMetricCount = kMetrics.size();

constexpr const MetricDef& defOf(Metric metric) {
    return kMetrics[static_cast<std::size_t>(metric)];
}

// A value of each metric, by id; none where the sample lacks it.
struct MetricValues {
    std::array<std::optional<double>, kMetricCount> values{};

    std::optional<double>& operator[](Metric m) { return values[static_cast<std::size_t>(m)]; }
    const std::optional<double>& operator[](Metric m) const {
        return values[static_cast<std::size_t>(m)];
    }
    friend bool operator==(const MetricValues&, const MetricValues&) = default;
};

// The recorded metrics, in the order of their columns.
inline constexpr std::size_t kRecordedCount = static_cast<std::size_t>(std::count_if(
    kMetrics.begin(), kMetrics.end(), [](const MetricDef& def) { return def.sinceLayout > 0; }));

inline constexpr std::array<Metric, kRecordedCount> kRecorded = [] {
    std::array<Metric, kRecordedCount> recorded{};
    std::size_t next = 0;
    for (const MetricDef& def : kMetrics) {
        if (def.sinceLayout > 0) {
            recorded[next++] = def.id;
        }
    }
    return recorded;
}();

// The history layout this program writes: the newest that added a column.
inline constexpr int kHistoryLayout = [] {
    int newest = 1;
    for (const MetricDef& def : kMetrics) {
        newest = std::max(newest, def.sinceLayout);
    }
    return newest;
}();

// Position of a recorded metric among the columns; kRecordedCount for one not recorded.
constexpr std::size_t recordedIndex(Metric metric) {
    for (std::size_t i = 0; i < kRecordedCount; ++i) {
        if (kRecorded[i] == metric) {
            return i;
        }
    }
    return kRecordedCount;
}

// The metrics of one line of a /proc/pressure file.
struct PressureMetrics {
    std::string_view resource;  // the file: "cpu", "memory", "io"
    std::string_view kind;      // the line: "some", "full"
    Metric share;
    Metric stall;
    Metric stalled;
};

inline constexpr std::array kPressureMetrics{
    PressureMetrics{"cpu", "some", Metric::CpuSomeShare, Metric::CpuSomeStall,
                    Metric::CpuSomeStalled},
    PressureMetrics{"cpu", "full", Metric::CpuFullShare, Metric::CpuFullStall,
                    Metric::CpuFullStalled},
    PressureMetrics{"memory", "some", Metric::MemorySomeShare, Metric::MemorySomeStall,
                    Metric::MemorySomeStalled},
    PressureMetrics{"memory", "full", Metric::MemoryFullShare, Metric::MemoryFullStall,
                    Metric::MemoryFullStalled},
    PressureMetrics{"io", "some", Metric::IoSomeShare, Metric::IoSomeStall, Metric::IoSomeStalled},
    PressureMetrics{"io", "full", Metric::IoFullShare, Metric::IoFullStall, Metric::IoFullStalled},
};

namespace registry_checks {

constexpr bool idsFollowOrder() {
    for (std::size_t i = 0; i < kMetricCount; ++i) {
        if (static_cast<std::size_t>(kMetrics[i].id) != i) {
            return false;
        }
    }
    return true;
}

constexpr bool columnsOnlyAppended() {
    int layout = 1;
    for (const Metric metric : kRecorded) {
        const MetricDef& def = defOf(metric);
        if (def.sinceLayout < layout || def.key.empty()) {
            return false;
        }
        layout = def.sinceLayout;
    }
    return true;
}

// The first layout's columns are spelled out in its migration, which is never edited.
constexpr std::array<std::string_view, 8> kFirstLayoutColumns{
    "cpu_pct",      "ram_pct",       "swap_pct",       "net_up_bps",
    "net_down_bps", "disk_read_bps", "disk_write_bps", "temp_c"};

constexpr bool firstLayoutMatches() {
    std::size_t first = 0;
    for (const Metric metric : kRecorded) {
        if (defOf(metric).sinceLayout == 1) {
            if (first >= kFirstLayoutColumns.size() ||
                defOf(metric).key != kFirstLayoutColumns[first]) {
                return false;
            }
            ++first;
        }
    }
    return first == kFirstLayoutColumns.size();
}

static_assert(idsFollowOrder(), "kMetrics lists every Metric once, in the enum's order");
static_assert(columnsOnlyAppended(), "a recorded metric has a key and follows older columns");
static_assert(firstLayoutMatches(), "the first history layout's columns stay as released");

}  // namespace registry_checks

// One line of a History tab graph.
struct GraphLine {
    Metric metric;
    std::string_view name;  // in the graph's readout
    bool red;               // drawn in red under a cyan one, or cyan
};

// A graph of the History tab: its lines share one scale, in the unit of their metrics.
struct GraphDef {
    std::string_view objectName;
    std::string_view title;
    Unit unit;
    bool grows;  // the scale grows with the values from top on; otherwise it ends at top
    double top;
    std::array<std::optional<GraphLine>, 2> lines;
};

inline constexpr std::array kGraphs{
    GraphDef{"historyCpuGraph",
             "CPU",
             Unit::Percent,
             false,
             100,
             {GraphLine{Metric::Cpu, "CPU", false}, std::nullopt}},
    GraphDef{"historyMemGraph",
             "Memory",
             Unit::Percent,
             false,
             100,
             {GraphLine{Metric::Ram, "RAM", false}, std::nullopt}},
    GraphDef{"historyNetGraph",
             "Network (down red, up cyan)",
             Unit::BytesPerSecond,
             true,
             100,
             {GraphLine{Metric::NetDown, "down", true}, GraphLine{Metric::NetUp, "up", false}}},
    GraphDef{
        "historyDiskGraph",
        "Disk (read red, write cyan)",
        Unit::BytesPerSecond,
        true,
        100,
        {GraphLine{Metric::DiskRead, "read", true}, GraphLine{Metric::DiskWrite, "write", false}}},
    GraphDef{"historyCpuPressureGraph",
             "CPU stalled time (some red, full cyan)",
             Unit::SecondsPerSecond,
             true,
             0.01,
             {GraphLine{Metric::CpuSomeStall, "some", true},
              GraphLine{Metric::CpuFullStall, "full", false}}},
    GraphDef{"historyMemPressureGraph",
             "Memory stalled time (some red, full cyan)",
             Unit::SecondsPerSecond,
             true,
             0.01,
             {GraphLine{Metric::MemorySomeStall, "some", true},
              GraphLine{Metric::MemoryFullStall, "full", false}}},
    GraphDef{"historyIoPressureGraph",
             "I/O stalled time (some red, full cyan)",
             Unit::SecondsPerSecond,
             true,
             0.01,
             {GraphLine{Metric::IoSomeStall, "some", true},
              GraphLine{Metric::IoFullStall, "full", false}}},
    GraphDef{"historyGpuGraph",
             "GPU (busiest)",
             Unit::Percent,
             false,
             100,
             {GraphLine{Metric::GpuBusy, "GPU", false}, std::nullopt}},
};

namespace registry_checks {

constexpr bool graphsDrawRecordedMetricsInTheirUnit() {
    for (const GraphDef& graph : kGraphs) {
        for (const auto& line : graph.lines) {
            if (line && (recordedIndex(line->metric) == kRecordedCount ||
                         defOf(line->metric).unit != graph.unit)) {
                return false;
            }
        }
    }
    return true;
}

static_assert(graphsDrawRecordedMetricsInTheirUnit(),
              "a History graph draws recorded metrics of its own unit");

}  // namespace registry_checks

struct Stats;

enum class FamilyType { Gauge, Counter };

struct Label {
    std::string_view name;
    std::string_view value;
};

// Takes the samples of one metric family. Counters are whole numbers, gauges need not be.
class FamilySamples {
public:
    virtual void add(std::initializer_list<Label> labels, double value) = 0;
    virtual void add(std::initializer_list<Label> labels, std::uint64_t value) = 0;

protected:
    ~FamilySamples() = default;
};

// A metric family a scrape shows. Its sample names are the name, with "_total" for a counter.
// A family whose reading failed gives no samples and is left out rather than shown as 0.
struct FamilyDef {
    std::string_view name;
    FamilyType type;
    std::string_view unit;  // the name's unit suffix, for OpenMetrics' # UNIT; empty for none
    std::string_view help;
    void (*samples)(const Stats& sample, FamilySamples& out);
};

// Every family, in the order a scrape shows them.
std::span<const FamilyDef> families();

}  // namespace telvix::monitor
