#include "history/schema.h"

#include <algorithm>
#include <array>
#include <string>

namespace telvix::history {
namespace {

// The step from no file to the first layout; released, so never edited. Rows are ordered by
// their id, never by time alone (clocks are set back). A plain INTEGER PRIMARY KEY gives a new
// row the largest id plus one, above every row still stored, which is all the order needs;
// AUTOINCREMENT would cost one more page written per transaction.
constexpr const char* kFirstLayout =
    R"sql(
CREATE TABLE runs(
    id INTEGER PRIMARY KEY,
    started_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL);
CREATE TABLE samples(
    id INTEGER PRIMARY KEY,
    ts_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL,
    cpu_pct REAL, ram_pct REAL, swap_pct REAL, net_up_bps REAL, net_down_bps REAL,
    disk_read_bps REAL, disk_write_bps REAL, temp_c REAL);
CREATE INDEX samples_by_time ON samples(ts_ns);
CREATE TABLE minutes(
    id INTEGER PRIMARY KEY,
    start_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL,
    samples INTEGER NOT NULL,
    last_sample INTEGER NOT NULL,
    spreads BLOB NOT NULL);
CREATE INDEX minutes_by_time ON minutes(start_ns);
CREATE TABLE rollup(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    through_sample INTEGER NOT NULL);
INSERT INTO rollup VALUES (1, 0);
CREATE TABLE profile_texts(
    id INTEGER PRIMARY KEY,
    hash INTEGER NOT NULL,
    body BLOB NOT NULL);
CREATE INDEX profile_texts_by_hash ON profile_texts(hash);
CREATE TABLE profile_maps(
    id INTEGER PRIMARY KEY,
    hash INTEGER NOT NULL,
    body BLOB NOT NULL);
CREATE INDEX profile_maps_by_hash ON profile_maps(hash);
CREATE TABLE snapshots(
    id INTEGER PRIMARY KEY,
    run INTEGER NOT NULL,
    ts_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL,
    day INTEGER NOT NULL,
    -- No type: a REAL column would store -0.0 as the integer 0 and lose its sign.
    cpu_pct, ram_pct, net_up_bps, net_down_bps,
    profile_map INTEGER,
    profile_text INTEGER);
CREATE INDEX snapshots_by_day ON snapshots(day, run);
CREATE INDEX snapshots_by_time ON snapshots(ts_ns);
)sql";

// Per minute, the processes that led it (by CPU time, peak resident memory or disk bytes), with
// what each used; their command lines stored once per distinct text. Released, never edited.
constexpr const char* kTopProcessesLayout =
    R"sql(
CREATE TABLE top_commands(
    id INTEGER PRIMARY KEY,
    hash INTEGER NOT NULL,
    body BLOB NOT NULL);
CREATE INDEX top_commands_by_hash ON top_commands(hash);
CREATE TABLE top_processes(
    id INTEGER PRIMARY KEY,
    minute_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL,
    pid INTEGER NOT NULL,
    start_ticks INTEGER NOT NULL,
    name BLOB NOT NULL,
    user BLOB NOT NULL,
    command INTEGER,
    cpu_s REAL NOT NULL,
    peak_rss INTEGER NOT NULL,
    io_bytes INTEGER NOT NULL);
CREATE INDEX top_processes_by_time ON top_processes(minute_ns);
)sql";

// The rules that fired; `rule` is the rule's settings key. Released, never edited.
constexpr const char* kAlertsLayout =
    R"sql(
CREATE TABLE alerts(
    id INTEGER PRIMARY KEY,
    ts_ns INTEGER NOT NULL,
    utc_offset INTEGER NOT NULL,
    rule TEXT NOT NULL,
    value REAL NOT NULL,
    threshold REAL NOT NULL,
    subject TEXT NOT NULL);
CREATE INDEX alerts_by_time ON alerts(ts_ns);
)sql";

static_assert(std::none_of(monitor::kMetrics.begin(), monitor::kMetrics.end(),
                           [](const monitor::MetricDef& def) {
                               return def.sinceLayout == kTopProcessesAdded ||
                                      def.sinceLayout == kAlertsAdded;
                           }),
              "a metric column added later takes a layout of its own");

// The step from layout `to` - 1 to `to`: the tables or metric columns that layout added.
std::string migrationTo(int to) {
    if (to == 1) {
        return kFirstLayout;
    }
    if (to == kTopProcessesAdded) {
        return kTopProcessesLayout;
    }
    if (to == kAlertsAdded) {
        return kAlertsLayout;
    }
    std::string sql;
    for (const monitor::MetricDef& def : monitor::kMetrics) {
        if (def.sinceLayout == to) {
            sql += "ALTER TABLE samples ADD COLUMN ";
            sql += def.key;
            sql += " REAL;\n";
        }
    }
    return sql;
}

}  // namespace

sql::Result<SchemaState> migrate(sql::Database& db) {
    auto version = db.queryInt("PRAGMA user_version");
    if (!version) {
        return std::unexpected(version.error());
    }
    if (*version > kSchemaVersion) {
        return SchemaState::Newer;
    }
    if (*version == kSchemaVersion) {
        return SchemaState::Current;
    }
    auto tx = sql::Transaction::begin(db);
    if (!tx) {
        return std::unexpected(tx.error());
    }
    // Read again under the write lock: another process may have migrated meanwhile.
    version = db.queryInt("PRAGMA user_version");
    if (!version) {
        return std::unexpected(version.error());
    }
    for (auto step = *version; step < kSchemaVersion; ++step) {
        if (auto applied = db.exec(migrationTo(step + 1).c_str()); !applied) {
            return std::unexpected(applied.error());
        }
    }
    // The version cannot be a bound parameter of a pragma; it is our own constant.
    static const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (auto set = db.exec(setVersion.c_str()); !set) {
        return std::unexpected(set.error());
    }
    if (auto committed = tx->commit(); !committed) {
        return std::unexpected(committed.error());
    }
    return SchemaState::Current;
}

sql::Result<void> configureWriter(sql::Database& db) {
    // auto_vacuum only takes effect in a file without tables, so it goes first; it lets
    // pruning hand pages back. The writer touches a few pages a second, but the check at
    // opening reads every page: a small cache keeps a month of history out of the heap.
    for (const char* pragma : {"PRAGMA auto_vacuum = INCREMENTAL", "PRAGMA journal_mode = WAL",
                               "PRAGMA synchronous = NORMAL", "PRAGMA journal_size_limit = 4194304",
                               "PRAGMA cache_size = -256"}) {
        if (auto set = db.exec(pragma); !set) {
            return set;
        }
    }
    return {};
}

}  // namespace telvix::history
