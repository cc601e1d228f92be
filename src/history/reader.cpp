/*
 * Answers questions about the stored history over a read-only connection: snapshots, graph series,
 * alerts and the processes recorded per minute. The Reader methods prepare a statement, bind their
 * limits and step through the rows, and an SQLite error on the way discards what was gathered.
 * Time ranges include their start and exclude their end. Stored blobs pass through decodeSpreads
 * and decodeProfile, and one that does not decode is reported as SQLITE_CORRUPT. sizeOnDisk needs
 * no connection and looks only at the files.
 */
#include "history/reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <system_error>

#include "history/minute_rollup.h"
#include "history/profile_codec.h"
#include "history/time_columns.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

// Carries an error from one Result type to another. T has to be named at the call, as the error
// does not reveal it.
template <typename T>
sql::Result<T> failed(const sql::DbError& e) {
    return std::unexpected(e);
}

// Every row s gives, each made by read.
template <typename T, typename Read>
sql::Result<std::vector<T>> allRows(sql::Statement& s, Read read) {
    // A step gives an error, false after the last row, or true with a row ready. Reading must copy
    // what it keeps, since SQLite's column memory is only valid until the next step.
    std::vector<T> out;
    for (auto row = s.step();; row = s.step()) {
        if (!row) {
            return failed<std::vector<T>>(row.error());
        }
        if (!*row) {
            return out;
        }
        out.push_back(read(s));
    }
}

// NULL becomes NaN, so a reading that is missing stays distinct from a real 0.
double snapshotNumber(const sql::Statement& s, int column) {
    return s.optionalReal(column).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Buckets are formed here, not with GROUP BY: SQLite's aggregates over a month of minute rows
// take several times longer than reading them.
constexpr const char* kSeriesSql =
    "SELECT start_ns, samples, spreads FROM minutes WHERE start_ns >= ?1 AND start_ns < ?2 "
    "ORDER BY start_ns";

// Sums of one value over the minutes of a bucket.
struct BucketSum {
    double weighted = 0;
    double weight = 0;
    double min = 0;
    double max = 0;

    // Averages are weighted by their number of samples, so a partly recorded minute counts for
    // less: 10 over 60 samples and 40 over 20 give (600 + 800) / 80 = 17.5, not 25.
    void add(double avg, double lo, double hi, double samples) {
        // A weight of 0 marks the first minute, whose limits replace the initial zeros.
        min = weight == 0 ? lo : std::min(min, lo);
        max = weight == 0 ? hi : std::max(max, hi);
        weighted += avg * samples;
        weight += samples;
    }
};

// Runs a day query whose run filter is ?2 (or none when excludeRun is empty).
std::int64_t runFilter(std::optional<std::int64_t> excludeRun) {
    // With -1 the condition "run != ?" lets all runs through, which relies on run ids not being
    // negative.
    return excludeRun.value_or(-1);
}

}  // namespace

sql::Result<Reader> Reader::open(const std::filesystem::path& file) {
    auto db = sql::Database::open(file, sql::Database::Access::ReadOnly);
    if (!db) {
        return failed<Reader>(db.error());
    }
    // Graph queries read a month of minute rows: mapped pages spare a copy of each one per query.
    if (auto mapped = db->exec("PRAGMA mmap_size = 268435456"); !mapped) {
        return failed<Reader>(mapped.error());
    }
    return Reader(std::move(*db));
}

sql::Result<std::vector<DayCount>> Reader::snapshotDays(std::optional<std::int64_t> excludeRun) {
    // The highest id of each day can serve as the upper limit that snapshotsOfDay puts on ids.
    auto s = m_db.prepare(
        "SELECT day, COUNT(*), MAX(id) FROM snapshots WHERE run != ? GROUP BY day "
        "ORDER BY day DESC");
    if (!s) {
        return failed<std::vector<DayCount>>(s.error());
    }
    s->bind(1, runFilter(excludeRun));
    return allRows<DayCount>(*s, [](const sql::Statement& row) {
        // The day column counts days since 1970-01-01, the same number snapshotsOfDay binds for
        // its day.
        return DayCount{sys_days(std::chrono::days(row.int64(0))), row.int64(1), row.int64(2)};
    });
}

sql::Result<std::vector<SnapshotSummary>> Reader::snapshotsOfDay(
    sys_days day, std::optional<std::int64_t> excludeRun, const DayRows& rows) {
    // The limit on id keeps pages steady: a snapshot stored later with a higher id is left out, so
    // OFFSET goes on counting from the same row. A count of 50 with first at 100 gives the 101st
    // to 150th row from the newest.
    auto s = m_db.prepare(
        "SELECT id, ts_ns, utc_offset, cpu_pct, ram_pct, net_up_bps, net_down_bps FROM snapshots "
        "WHERE day = ? AND run != ? AND id <= ? ORDER BY id DESC LIMIT ? OFFSET ?");
    if (!s) {
        return failed<std::vector<SnapshotSummary>>(s.error());
    }
    s->bind(1, static_cast<std::int64_t>(day.time_since_epoch().count()));
    s->bind(2, runFilter(excludeRun));
    s->bind(3, rows.newestId);
    s->bind(4, rows.count);
    s->bind(5, rows.first);
    return allRows<SnapshotSummary>(*s, [](const sql::Statement& row) {
        return SnapshotSummary{row.int64(0),           timestampAt(row, 1),
                               snapshotNumber(row, 3), snapshotNumber(row, 4),
                               snapshotNumber(row, 5), snapshotNumber(row, 6)};
    });
}

sql::Result<std::vector<snapshot::Snapshot>> Reader::loadSnapshots(
    std::span<const std::int64_t> ids) {
    using Result = std::vector<snapshot::Snapshot>;
    // The LEFT JOINs keep a snapshot that has no profile map or text; an inner join would drop it.
    auto s = m_db.prepare(
        "SELECT s.ts_ns, s.utc_offset, s.cpu_pct, s.ram_pct, s.net_up_bps, s.net_down_bps, "
        "s.profile_map, m.body, s.profile_text, t.body FROM snapshots s "
        "LEFT JOIN profile_maps m ON m.id = s.profile_map "
        "LEFT JOIN profile_texts t ON t.id = s.profile_text WHERE s.id = ?");
    if (!s) {
        return failed<Result>(s.error());
    }
    // Keyed by the row ids of the stored bodies. Snapshots that refer to the same body share one
    // object, and it is decoded once per call.
    std::map<std::int64_t, std::shared_ptr<const snapshot::ProfileMap>> maps;
    std::map<std::int64_t, snapshot::SharedText> texts;
    Result out;
    out.reserve(ids.size());
    for (const std::int64_t id : ids) {
        s->bind(1, id);
        auto row = s->step();
        if (!row) {
            s->reset();
            return failed<Result>(row.error());
        }
        // An id without a row is passed over, so the result can be shorter than the list asked
        // for.
        if (*row) {
            snapshot::Snapshot snap{.TS = timestampAt(*s, 0),
                                    .CPU = snapshotNumber(*s, 2),
                                    .RAM = snapshotNumber(*s, 3),
                                    .NetUpBps = snapshotNumber(*s, 4),
                                    .NetDownBps = snapshotNumber(*s, 5),
                                    .Profile = nullptr,
                                    .ProfileText = {}};
            if (const auto mapId = s->optionalInt64(6)) {
                // Finds the entry or adds an empty one in a single lookup. An empty one is filled
                // right below, or the call fails, so no snapshot gets a null map from here.
                auto [it, fresh] = maps.try_emplace(*mapId);
                if (fresh) {
                    auto decoded = decodeProfile(s->blob(7));
                    if (!decoded) {
                        s->reset();
                        return failed<Result>(
                            sql::DbError{SQLITE_CORRUPT, "a stored profile is damaged"});
                    }
                    it->second = std::make_shared<const snapshot::ProfileMap>(std::move(*decoded));
                }
                snap.Profile = it->second;
            }
            if (const auto textId = s->optionalInt64(8)) {
                auto [it, fresh] = texts.try_emplace(*textId);
                if (fresh) {
                    it->second = snapshot::SharedText(std::string(s->blob(9)));
                }
                snap.ProfileText = it->second;
            }
            out.push_back(std::move(snap));
        }
        // SQLite refuses to bind new values to a statement that has been stepped and not reset, so
        // this must come before the next id.
        s->reset();
    }
    // Rows were fetched in the order of ids, so they are put in time order here. Snapshots with
    // equal times keep the order in which they were asked for.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.TS.time < b.TS.time; });
    return out;
}

sql::Result<std::vector<SeriesPoint>> Reader::series(system_clock::time_point from,
                                                     system_clock::time_point to,
                                                     std::chrono::seconds bucket) {
    auto s = m_db.prepare(kSeriesSql);
    if (!s) {
        return failed<std::vector<SeriesPoint>>(s.error());
    }
    // Buckets are counted from this moment, not from a full hour or day. With a start of 12:00 and
    // buckets of 5 minutes, the row of 12:07 has index 7 / 5 = 1 and lands in the bucket that
    // starts at 12:05.
    const std::int64_t firstNs = toNs(from);
    // The stored rows cover a minute each, so a shorter bucket could show no more detail and is
    // raised to 60 seconds. This also rules out a division by zero below.
    const std::int64_t bucketNs =
        duration_cast<nanoseconds>(std::max(bucket, std::chrono::seconds(60))).count();
    s->bind(1, firstNs);
    s->bind(2, toNs(to));
    std::vector<SeriesPoint> out;
    // Index of the bucket being filled; empty until the first row, so that an empty range gives no
    // points.
    std::optional<std::int64_t> current;
    std::array<BucketSum, kValueCount> sums{};
    // Turns the sums into a point and clears them for the next bucket. It reads current, so it may
    // only run once a row has been seen.
    const auto close = [&] {
        SeriesPoint point{.start = fromNs(firstNs + *current * bucketNs), .values = {}};
        for (std::size_t i = 0; i < kValueCount; ++i) {
            // A value that no minute of the bucket had stays empty in the point, and is not shown
            // as 0.
            if (sums[i].weight > 0) {
                point.values[i] =
                    Spread{sums[i].weighted / sums[i].weight, sums[i].min, sums[i].max};
            }
        }
        out.push_back(point);
        sums = {};
    };
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<SeriesPoint>>(row.error());
        }
        if (!*row) {
            break;
        }
        // The query returns no row before firstNs, so the difference is not negative and the
        // division rounds down.
        const std::int64_t index = (s->int64(0) - firstNs) / bucketNs;
        // Rows come in time order, so a new index means the previous bucket is complete. Buckets
        // without rows are skipped and produce no point, which leaves a gap between the starts.
        if (current && *current != index) {
            close();
        }
        current = index;
        const auto samples = static_cast<double>(s->int64(1));
        const auto spreads = decodeSpreads(s->blob(2));
        if (!spreads) {
            return failed<std::vector<SeriesPoint>>(
                sql::DbError{SQLITE_CORRUPT, "a stored minute is damaged"});
        }
        for (std::size_t i = 0; i < kValueCount; ++i) {
            if (const auto& spread = (*spreads)[i]) {
                sums[i].add(spread->avg, spread->min, spread->max, samples);
            }
        }
    }
    // No later row closes the last bucket, so it is closed here.
    if (current) {
        close();
    }
    return out;
}

sql::Result<std::vector<AlertRow>> Reader::alerts(system_clock::time_point from,
                                                  system_clock::time_point to) {
    // The id settles the order of alerts with the same time, so repeated queries list them alike.
    auto s = m_db.prepare(
        "SELECT ts_ns, utc_offset, rule, value, threshold, subject FROM alerts "
        "WHERE ts_ns >= ? AND ts_ns < ? ORDER BY ts_ns, id");
    if (!s) {
        return failed<std::vector<AlertRow>>(s.error());
    }
    s->bind(1, toNs(from));
    s->bind(2, toNs(to));
    std::vector<AlertRow> out;
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<AlertRow>>(row.error());
        }
        if (!*row) {
            return out;
        }
        out.push_back({.TS = timestampAt(*s, 0),
                       .rule = std::string(s->text(2)),
                       .value = s->real(3),
                       .threshold = s->real(4),
                       .subject = std::string(s->text(5))});
    }
}

// Counts the write-ahead log too, since recent changes may sit there before they reach the main
// file. A part whose size cannot be read, such as a log that does not exist, adds nothing.
std::uintmax_t sizeOnDisk(const std::filesystem::path& file) {
    std::uintmax_t total = 0;
    for (const auto& part : {file, std::filesystem::path(file.string() + "-wal")}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(part, ec);
        if (!ec) {
            total += size;
        }
    }
    return total;
}

sql::Result<std::vector<TopMinute>> Reader::topMinutes(system_clock::time_point from,
                                                       system_clock::time_point to) {
    // Ordering by minute first keeps the rows of a minute together, which the grouping below
    // depends on. The LEFT JOIN keeps processes without a stored command line.
    auto s = m_db.prepare(
        "SELECT t.minute_ns, t.utc_offset, t.pid, t.start_ticks, t.name, t.user, c.body, "
        "t.cpu_s, t.peak_rss, t.io_bytes FROM top_processes t "
        "LEFT JOIN top_commands c ON c.id = t.command "
        "WHERE t.minute_ns >= ?1 AND t.minute_ns < ?2 ORDER BY t.minute_ns, t.id");
    if (!s) {
        return failed<std::vector<TopMinute>>(s.error());
    }
    s->bind(1, toNs(from));
    s->bind(2, toNs(to));
    std::vector<TopMinute> minutes;
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<TopMinute>>(row.error());
        }
        if (!*row) {
            return minutes;
        }
        const common::Timestamp start = timestampAt(*s, 0);
        // Comparing with the last minute alone is enough because of the query's order. Only the
        // time is compared, so rows of one minute with different offsets stay together under the
        // first row's offset.
        if (minutes.empty() || minutes.back().start.time != start.time) {
            minutes.push_back({.start = start, .processes = {}});
        }
        // The start ticks belong to the key because the system reuses process ids: the same pid
        // with another start is another process.
        minutes.back().processes.push_back(
            {.key = {static_cast<pid_t>(s->int64(2)), static_cast<std::uint64_t>(s->int64(3))},
             .name = std::string(s->blob(4)),
             .user = std::string(s->blob(5)),
             .commandLine = std::string(s->blob(6)),
             .cpuSeconds = s->real(7),
             .peakResidentBytes = static_cast<std::uint64_t>(s->int64(8)),
             .ioBytes = static_cast<std::uint64_t>(s->int64(9))});
    }
}

sql::Result<std::optional<system_clock::time_point>> Reader::newestTopMinute(
    system_clock::time_point before) {
    // MAX without GROUP BY gives one row even when nothing matches, and its value is then NULL. So
    // the column decides below whether there is a minute, not the presence of a row.
    auto s = m_db.prepare("SELECT MAX(minute_ns) FROM top_processes WHERE minute_ns < ?");
    if (!s) {
        return std::unexpected(s.error());
    }
    s->bind(1, toNs(before));
    auto row = s->step();
    if (!row) {
        return std::unexpected(row.error());
    }
    const auto newest = *row ? s->optionalInt64(0) : std::nullopt;
    // No earlier minute is a successful answer with an empty value; the error side is kept for
    // failures of the database.
    return newest ? std::optional(fromNs(*newest)) : std::nullopt;
}

}  // namespace telvix::history
