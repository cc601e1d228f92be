#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "history/sample_row.h"
#include "history/sqlite.h"
#include "history/top_minute.h"
#include "history/writer.h"
#include "snapshot/snapshot.h"

namespace telvix::history {

// Snapshots stored on one day, in the zone each was taken in.
struct DayCount {
    std::chrono::sys_days day;
    std::int64_t count = 0;
    std::int64_t newestId = 0;  // the largest snapshot id counted
};

// A stretch of one day's list, newest first: positions [first, first + count) among the
// snapshots with ids up to newestId, so snapshots stored after the count move no position.
struct DayRows {
    std::int64_t newestId = std::numeric_limits<std::int64_t>::max();
    std::int64_t first = 0;
    std::int64_t count = -1;  // to the end
};

// What a list row shows of a stored snapshot.
struct SnapshotSummary {
    std::int64_t id = 0;
    common::Timestamp TS;
    double CPU = 0;
    double RAM = 0;
    double NetUpBps = 0;
    double NetDownBps = 0;
};

// The per-minute rows that start in [start, start + bucket), combined: the average weighted by
// samples, the lowest minimum and the highest maximum of each value.
struct SeriesPoint {
    std::chrono::system_clock::time_point start;
    std::array<std::optional<Spread>, kValueCount> values{};

    const std::optional<Spread>& operator[](Value v) const { return values.at(columnOf(v)); }
};

// A read-only connection to the history. Safe beside the writer of this or another process;
// one thread at a time, never the GUI thread (a query may wait for the disk).
class Reader {
public:
    static sql::Result<Reader> open(const std::filesystem::path& file);

    // Days holding snapshots, newest first. excludeRun leaves out one run's snapshots (the
    // running session lists its own).
    sql::Result<std::vector<DayCount>> snapshotDays(std::optional<std::int64_t> excludeRun);
    // That day's snapshots, newest first in the order they were stored; rows picks a stretch.
    sql::Result<std::vector<SnapshotSummary>> snapshotsOfDay(std::chrono::sys_days day,
                                                             std::optional<std::int64_t> excludeRun,
                                                             const DayRows& rows = {});
    // The full records, oldest first by time stamp, as the exports want them. Snapshots that
    // share a stored profile share one map and one text.
    sql::Result<std::vector<snapshot::Snapshot>> loadSnapshots(std::span<const std::int64_t> ids);

    // Per-minute rows starting in [from, to), combined into buckets of the given length
    // (a whole number of minutes, at least one), oldest first; empty buckets are left out.
    sql::Result<std::vector<SeriesPoint>> series(std::chrono::system_clock::time_point from,
                                                 std::chrono::system_clock::time_point to,
                                                 std::chrono::seconds bucket);

    // The alerts that fired in [from, to), oldest first.
    sql::Result<std::vector<AlertRow>> alerts(std::chrono::system_clock::time_point from,
                                              std::chrono::system_clock::time_point to);
    // The top processes of the minutes starting in [from, to), oldest first; minutes without
    // any are left out.
    sql::Result<std::vector<TopMinute>> topMinutes(std::chrono::system_clock::time_point from,
                                                   std::chrono::system_clock::time_point to);
    // The start of the newest minute before `before` with top processes stored; none if none.
    sql::Result<std::optional<std::chrono::system_clock::time_point>> newestTopMinute(
        std::chrono::system_clock::time_point before);

    sql::Database& database() { return m_db; }

private:
    explicit Reader(sql::Database db) : m_db(std::move(db)) {}

    sql::Database m_db;
};

// Bytes the history takes on disk: the file and its write-ahead log.
std::uintmax_t sizeOnDisk(const std::filesystem::path& file);

}  // namespace telvix::history
