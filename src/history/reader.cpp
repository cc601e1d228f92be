#include "history/reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <system_error>

#include "history/profile_codec.h"
#include "history/time_columns.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

template <typename T>
sql::Result<T> failed(const sql::DbError& e) {
    return std::unexpected(e);
}

double snapshotNumber(const sql::Statement& s, int column) {
    return s.optionalReal(column).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Our own column names only; the range and bucket are bound.
std::string seriesSql() {
    std::string sql = "SELECT (start_ns - ?1) / ?3 AS bucket";
    for (std::string_view name : kValueNames) {
        const std::string n(name);
        sql += ", SUM(" + n + "_avg * samples) / SUM(CASE WHEN " + n +
               "_avg IS NOT NULL THEN samples END), MIN(" + n + "_min), MAX(" + n + "_max)";
    }
    return sql +
           " FROM minutes WHERE start_ns >= ?1 AND start_ns < ?2 GROUP BY bucket ORDER BY bucket";
}

// Runs a day query whose run filter is ?2 (or none when excludeRun is empty).
std::int64_t runFilter(std::optional<std::int64_t> excludeRun) {
    return excludeRun.value_or(-1);
}

}  // namespace

sql::Result<Reader> Reader::open(const std::filesystem::path& file) {
    auto db = sql::Database::open(file, sql::Database::Access::ReadOnly);
    if (!db) {
        return failed<Reader>(db.error());
    }
    return Reader(std::move(*db));
}

sql::Result<std::vector<DayCount>> Reader::snapshotDays(std::optional<std::int64_t> excludeRun) {
    auto s = m_db.prepare(
        "SELECT day, COUNT(*) FROM snapshots WHERE run != ? GROUP BY day ORDER BY day DESC");
    if (!s) {
        return failed<std::vector<DayCount>>(s.error());
    }
    s->bind(1, runFilter(excludeRun));
    std::vector<DayCount> days;
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<DayCount>>(row.error());
        }
        if (!*row) {
            return days;
        }
        days.push_back({sys_days(std::chrono::days(s->int64(0))), s->int64(1)});
    }
}

sql::Result<std::vector<SnapshotSummary>> Reader::snapshotsOfDay(
    sys_days day, std::optional<std::int64_t> excludeRun) {
    auto s = m_db.prepare(
        "SELECT id, ts_ns, utc_offset, cpu_pct, ram_pct, net_up_bps, net_down_bps FROM snapshots "
        "WHERE day = ? AND run != ? ORDER BY id DESC");
    if (!s) {
        return failed<std::vector<SnapshotSummary>>(s.error());
    }
    s->bind(1, static_cast<std::int64_t>(day.time_since_epoch().count()));
    s->bind(2, runFilter(excludeRun));
    std::vector<SnapshotSummary> out;
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<SnapshotSummary>>(row.error());
        }
        if (!*row) {
            return out;
        }
        out.push_back({s->int64(0), timestampAt(*s, 1), snapshotNumber(*s, 3),
                       snapshotNumber(*s, 4), snapshotNumber(*s, 5), snapshotNumber(*s, 6)});
    }
}

sql::Result<std::vector<snapshot::Snapshot>> Reader::loadSnapshots(
    std::span<const std::int64_t> ids) {
    using Result = std::vector<snapshot::Snapshot>;
    auto s = m_db.prepare(
        "SELECT s.ts_ns, s.utc_offset, s.cpu_pct, s.ram_pct, s.net_up_bps, s.net_down_bps, "
        "s.profile_map, m.body, s.profile_text, t.body FROM snapshots s "
        "LEFT JOIN profile_maps m ON m.id = s.profile_map "
        "LEFT JOIN profile_texts t ON t.id = s.profile_text WHERE s.id = ?");
    if (!s) {
        return failed<Result>(s.error());
    }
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
        if (*row) {
            snapshot::Snapshot snap{.TS = timestampAt(*s, 0),
                                    .CPU = snapshotNumber(*s, 2),
                                    .RAM = snapshotNumber(*s, 3),
                                    .NetUpBps = snapshotNumber(*s, 4),
                                    .NetDownBps = snapshotNumber(*s, 5),
                                    .Profile = nullptr,
                                    .ProfileText = {}};
            if (const auto mapId = s->optionalInt64(6)) {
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
        s->reset();
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.TS.time < b.TS.time; });
    return out;
}

sql::Result<std::vector<SeriesPoint>> Reader::series(system_clock::time_point from,
                                                     system_clock::time_point to,
                                                     std::chrono::seconds bucket) {
    static const std::string text = seriesSql();
    auto s = m_db.prepare(text);
    if (!s) {
        return failed<std::vector<SeriesPoint>>(s.error());
    }
    const std::int64_t bucketNs =
        duration_cast<nanoseconds>(std::max(bucket, std::chrono::seconds(60))).count();
    s->bind(1, toNs(from));
    s->bind(2, toNs(to));
    s->bind(3, bucketNs);
    std::vector<SeriesPoint> out;
    for (auto row = s->step();; row = s->step()) {
        if (!row) {
            return failed<std::vector<SeriesPoint>>(row.error());
        }
        if (!*row) {
            return out;
        }
        SeriesPoint point{.start = fromNs(toNs(from) + s->int64(0) * bucketNs), .values = {}};
        for (std::size_t i = 0; i < kValueCount; ++i) {
            const int at = 1 + static_cast<int>(3 * i);
            const auto avg = s->optionalReal(at);
            if (avg) {
                point.values[i] = Spread{*avg, s->real(at + 1), s->real(at + 2)};
            }
        }
        out.push_back(point);
    }
}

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

}  // namespace telvix::history
