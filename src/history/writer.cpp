/*
 * Stores samples, snapshots, alerts and top processes in SQLite, folding samples into minute rows
 * on the way. start() prepares the statements, records the run and replays the samples no stored
 * minute covers; from then on each write() is one transaction. The rollup table holds the id of
 * the last sample folded into a minute, which ties together replay, folding and pruning. The open
 * minute and the last profile's ids are also kept in memory, and must be put back or dropped
 * whenever the rows behind them may be gone.
 */
#include "history/writer.h"

#include <cmath>
#include <vector>

#include "history/profile_codec.h"
#include "history/time_columns.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

// The SQL is made from our own column names only; every value is a bound parameter.
std::string valueColumns() {
    // Each name brings its own leading comma, so the list can follow the fixed columns: names a
    // and b give ", a, b". Insert and replay both use this order, which must match the index into
    // a sample's values.
    std::string columns;
    for (std::string_view name : kValueNames) {
        columns += ", ";
        columns += name;
    }
    return columns;
}

std::string sampleInsertSql() {
    // Two placeholders for the time stamp and one for each value, so value i is bound at 3 + i.
    std::string sql = "INSERT INTO samples(ts_ns, utc_offset" + valueColumns() + ") VALUES (?, ?";
    for (std::size_t i = 0; i < kValueCount; ++i) {
        sql += ", ?";
    }
    return sql + ")";
}

// A NaN counts as no reading, so that it cannot spread through a minute's figures.
std::optional<double> reading(std::optional<double> v) {
    return v && !std::isnan(*v) ? v : std::nullopt;
}

// SQLite stores NaN as NULL; a snapshot reads NULL back as NaN.
void bindSnapshotNumber(sql::Statement& s, int index, double v) {
    if (std::isnan(v)) {
        s.bindNull(index);
    } else {
        s.bind(index, v);
    }
}

template <typename T>
sql::Result<T> failed(const sql::DbError& e) {
    return std::unexpected(e);
}

}  // namespace

// Prepared once in start() and reused by the inserts. A statement holds its bindings and position
// between calls, so each user must bind every parameter and leave it reset.
struct Writer::Statements {
    sql::Statement insertSample;
    sql::Statement insertMinute;
    sql::Statement setRolledThrough;
    sql::Statement insertSnapshot;
    sql::Statement findText;
    sql::Statement insertText;
    sql::Statement findMap;
    sql::Statement insertMap;
    sql::Statement insertAlert;
    sql::Statement insertTop;
    sql::Statement findCommand;
    sql::Statement insertCommand;
};

Writer::Writer(sql::Database db, std::unique_ptr<Statements> statements)
    : m_db(std::move(db)), m_statements(std::move(statements)) {}

// Defaulted here, where Statements is a complete type, which unique_ptr needs in order to destroy
// it.
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
Writer::~Writer() = default;

sql::Result<Writer> Writer::start(sql::Database db, const common::Timestamp& runStart) {
    auto st = std::make_unique<Statements>();
    const std::pair<sql::Statement*, std::string> prepared[] = {
        {&st->insertSample, sampleInsertSql()},
        {&st->insertMinute,
         "INSERT INTO minutes(start_ns, utc_offset, samples, last_sample, spreads) "
         "VALUES (?, ?, ?, ?, ?)"},
        {&st->setRolledThrough, "UPDATE rollup SET through_sample = ? WHERE id = 1"},
        {&st->insertSnapshot,
         "INSERT INTO snapshots(run, ts_ns, utc_offset, day, cpu_pct, ram_pct, net_up_bps, "
         "net_down_bps, profile_map, profile_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {&st->findText, "SELECT id, body FROM profile_texts WHERE hash = ?"},
        {&st->insertText, "INSERT INTO profile_texts(hash, body) VALUES (?, ?)"},
        {&st->findMap, "SELECT id, body FROM profile_maps WHERE hash = ?"},
        {&st->insertMap, "INSERT INTO profile_maps(hash, body) VALUES (?, ?)"},
        {&st->insertAlert,
         "INSERT INTO alerts(ts_ns, utc_offset, rule, value, threshold, subject) "
         "VALUES (?, ?, ?, ?, ?, ?)"},
        {&st->insertTop,
         "INSERT INTO top_processes(minute_ns, utc_offset, pid, start_ticks, name, user, "
         "command, cpu_s, peak_rss, io_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {&st->findCommand, "SELECT id, body FROM top_commands WHERE hash = ?"},
        {&st->insertCommand, "INSERT INTO top_commands(hash, body) VALUES (?, ?)"},
    };
    // The first statement that cannot be prepared, for instance because a table is absent, ends
    // the start before anything is written.
    for (const auto& [statement, text] : prepared) {
        auto made = db.prepare(text);
        if (!made) {
            return failed<Writer>(made.error());
        }
        *statement = std::move(*made);
    }
    Writer writer(std::move(db), std::move(st));

    // The run's row and the minutes completed by the replay are committed together; a failure on
    // the way returns before the commit.
    auto tx = sql::Transaction::begin(writer.m_db);
    if (!tx) {
        return failed<Writer>(tx.error());
    }
    {
        auto insertRun =
            writer.m_db.prepare("INSERT INTO runs(started_ns, utc_offset) VALUES (?, ?)");
        if (!insertRun) {
            return failed<Writer>(insertRun.error());
        }
        insertRun->bind(1, toNs(runStart.time));
        insertRun->bind(2, static_cast<std::int64_t>(runStart.offset.count()));
        if (auto ran = insertRun->run(); !ran) {
            return failed<Writer>(ran.error());
        }
        // Taken at once, since the minutes stored during the replay insert rows of their own and
        // would change the last id.
        writer.m_run = writer.m_db.lastInsertId();
    }
    // Samples after the last written minute belong to a minute a killed run left open.
    auto rest = writer.m_db.prepare("SELECT id, ts_ns, utc_offset" + valueColumns() +
                                    " FROM samples WHERE id > (SELECT through_sample FROM rollup) "
                                    "ORDER BY id");
    if (!rest) {
        return failed<Writer>(rest.error());
    }
    for (auto row = rest->step();; row = rest->step()) {
        if (!row) {
            return failed<Writer>(row.error());
        }
        if (!*row) {
            break;
        }
        // Column 0 is the id, 1 and 2 are the time stamp, and the values start at 3, as in the
        // SELECT above.
        SampleRow sample{.TS = timestampAt(*rest, 1), .values = {}};
        for (std::size_t i = 0; i < kValueCount; ++i) {
            sample.values[i] = rest->optionalReal(static_cast<int>(3 + i));
        }
        // Minutes that the replay completes are stored now. The unfinished one stays in m_rollup,
        // where the first samples of this run can join it.
        if (auto finished = writer.m_rollup.add(rest->int64(0), sample)) {
            if (auto stored = writer.insertMinute(*finished); !stored) {
                return failed<Writer>(stored.error());
            }
        }
    }
    if (auto committed = tx->commit(); !committed) {
        return failed<Writer>(committed.error());
    }
    return writer;
}

// Must run inside the caller's transaction: the minute and the mark of how far samples are folded
// have to change together. With the minute alone on disk, the next start would fold the same
// samples again.
sql::Result<void> Writer::insertMinute(const MinuteRow& row) {
    sql::Statement& s = m_statements->insertMinute;
    s.bind(1, toNs(row.start.time));
    s.bind(2, static_cast<std::int64_t>(row.start.offset.count()));
    s.bind(3, row.samples);
    s.bind(4, row.lastSampleId);
    s.bindBlob(5, encodeSpreads(row.values));
    if (auto ran = s.run(); !ran) {
        return ran;
    }
    sql::Statement& through = m_statements->setRolledThrough;
    through.bind(1, row.lastSampleId);
    return through.run();
}

// Returns the id of the row that holds these bytes, inserting one if there is none. Different
// bodies with the same hash get a row each, which is why the loop goes through every match. find
// must select id and body by hash, and insert must take hash and body.
sql::Result<std::int64_t> Writer::storeBody(sql::Statement& find, sql::Statement& insert,
                                            std::string_view body) {
    // SQLite integers are signed 64-bit, so the hash takes that type for both the lookup and the
    // insert.
    const auto hash = static_cast<std::int64_t>(contentHash(body));
    find.bind(1, hash);
    for (auto row = find.step();; row = find.step()) {
        if (!row) {
            // Every way out resets find, as SQLite refuses new bindings on a statement that is
            // still in the middle of its rows.
            find.reset();
            return failed<std::int64_t>(row.error());
        }
        if (!*row) {
            break;
        }
        // A hash names a body only once the bytes agree.
        if (find.blob(1) == body) {
            // Read before the reset, which gives up the current row.
            const std::int64_t id = find.int64(0);
            find.reset();
            return id;
        }
    }
    find.reset();
    insert.bind(1, hash);
    insert.bindBlob(2, body);
    if (auto ran = insert.run(); !ran) {
        return failed<std::int64_t>(ran.error());
    }
    return m_db.lastInsertId();
}

sql::Result<void> Writer::insertSnapshot(const snapshot::Snapshot& snap) {
    std::optional<std::int64_t> mapId;
    if (snap.Profile) {
        // A profile equal to the last one stored reuses its id, with no encoding and no lookup.
        if (snap.Profile != m_lastMap) {
            auto id = storeBody(m_statements->findMap, m_statements->insertMap,
                                encodeProfile(*snap.Profile));
            if (!id) {
                return std::unexpected(id.error());
            }
            // Set only once the body is stored, so the cached profile and the cached id belong
            // together. After an error the old pair stays until write() drops it.
            m_lastMap = snap.Profile;
            m_lastMapId = *id;
        }
        mapId = m_lastMapId;
    }
    std::optional<std::int64_t> textId;
    // An empty text gets no body row; the snapshot then holds NULL, as it does for an absent
    // profile.
    if (!snap.ProfileText.empty()) {
        if (!snap.ProfileText.sameAs(m_lastText)) {
            auto id = storeBody(m_statements->findText, m_statements->insertText,
                                snap.ProfileText.view());
            if (!id) {
                return std::unexpected(id.error());
            }
            m_lastText = snap.ProfileText;
            m_lastTextId = *id;
        }
        textId = m_lastTextId;
    }
    sql::Statement& s = m_statements->insertSnapshot;
    // Parameters follow the column list in start(): run, time stamp, day, four figures, then the
    // two body ids.
    s.bind(1, m_run);
    s.bind(2, toNs(snap.TS.time));
    s.bind(3, static_cast<std::int64_t>(snap.TS.offset.count()));
    s.bind(4, localDay(snap.TS));
    bindSnapshotNumber(s, 5, snap.CPU);
    bindSnapshotNumber(s, 6, snap.RAM);
    bindSnapshotNumber(s, 7, snap.NetUpBps);
    bindSnapshotNumber(s, 8, snap.NetDownBps);
    mapId ? s.bind(9, *mapId) : s.bindNull(9);
    textId ? s.bind(10, *textId) : s.bindNull(10);
    return s.run();
}

// Runs inside write()'s transaction, so an alert that fails to store also undoes the samples and
// snapshots of the same call.
sql::Result<void> Writer::insertAlert(const AlertRow& alert) {
    sql::Statement& s = m_statements->insertAlert;
    s.bind(1, toNs(alert.TS.time));
    s.bind(2, static_cast<std::int64_t>(alert.TS.offset.count()));
    s.bindText(3, alert.rule);
    s.bind(4, alert.value);
    s.bind(5, alert.threshold);
    s.bindText(6, alert.subject);
    return s.run();
}

// All or nothing: samples, the minutes they complete, snapshots and alerts share one transaction,
// and a failure also takes m_rollup back to where it was.
sql::Result<void> Writer::write(std::span<const SampleRow> samples,
                                std::span<const snapshot::Snapshot> snaps,
                                std::span<const AlertRow> alerts) {
    if (samples.empty() && snaps.empty() && alerts.empty()) {
        return {};
    }
    // Restored when the transaction fails, so memory and file keep agreeing.
    const MinuteRollup rollupBefore = m_rollup;
    // The cached ids may name rows inserted by the failed transaction. With the caches empty, the
    // next snapshot looks its bodies up again.
    auto forgetCaches = [&] {
        m_rollup = rollupBefore;
        m_lastMap.reset();
        m_lastText = {};
    };
    auto tx = sql::Transaction::begin(m_db);
    // Nothing has changed in memory yet, so there is nothing to restore here.
    if (!tx) {
        return std::unexpected(tx.error());
    }
    // Gathers every failure, that of the commit included, into one result, so the restore below
    // happens in one place.
    auto attempt = [&]() -> sql::Result<void> {
        sql::Statement& s = m_statements->insertSample;
        for (const SampleRow& raw : samples) {
            // Copied so that the row and the rollup see the same values, with NaN already replaced
            // by none. A later replay from the table then folds the same figures.
            SampleRow sample = raw;
            s.bind(1, toNs(sample.TS.time));
            s.bind(2, static_cast<std::int64_t>(sample.TS.offset.count()));
            for (std::size_t i = 0; i < kValueCount; ++i) {
                sample.values[i] = reading(sample.values[i]);
                s.bind(static_cast<int>(3 + i), sample.values[i]);
            }
            if (auto ran = s.run(); !ran) {
                return ran;
            }
            // The sample's id is read before insertMinute() adds a row of its own and changes the
            // last id.
            if (auto finished = m_rollup.add(m_db.lastInsertId(), sample)) {
                if (auto stored = insertMinute(*finished); !stored) {
                    return stored;
                }
            }
        }
        for (const snapshot::Snapshot& snap : snaps) {
            if (auto stored = insertSnapshot(snap); !stored) {
                return stored;
            }
        }
        for (const AlertRow& alert : alerts) {
            if (auto stored = insertAlert(alert); !stored) {
                return stored;
            }
        }
        return tx->commit();
    };
    auto done = attempt();
    if (!done) {
        forgetCaches();
    }
    return done;
}

// Writes one row per process. Command lines go through storeBody(), so one that leads minute after
// minute is stored once and referred to by id; an empty one becomes NULL.
sql::Result<void> Writer::insertTop(const TopMinute& minute) {
    sql::Statement& s = m_statements->insertTop;
    for (const TopProcess& p : minute.processes) {
        std::optional<std::int64_t> command;
        if (!p.commandLine.empty()) {
            auto id =
                storeBody(m_statements->findCommand, m_statements->insertCommand, p.commandLine);
            if (!id) {
                return std::unexpected(id.error());
            }
            command = *id;
        }
        s.bind(1, toNs(minute.start.time));
        s.bind(2, static_cast<std::int64_t>(minute.start.offset.count()));
        s.bind(3, static_cast<std::int64_t>(p.key.pid));
        s.bind(4, static_cast<std::int64_t>(p.key.startTicks));
        // Process names can hold arbitrary bytes, so name and user are bound as blobs, which
        // SQLite keeps as given.
        s.bindBlob(5, p.name);
        s.bindBlob(6, p.user);
        command ? s.bind(7, *command) : s.bindNull(7);
        s.bind(8, p.cpuSeconds);
        s.bind(9, static_cast<std::int64_t>(p.peakResidentBytes));
        s.bind(10, static_cast<std::int64_t>(p.ioBytes));
        if (auto ran = s.run(); !ran) {
            return ran;
        }
    }
    return {};
}

// Unlike the other write(), this has no memory to restore on failure: command ids are looked up in
// the table each time and m_rollup is not touched.
sql::Result<void> Writer::write(std::span<const TopMinute> minutes) {
    if (minutes.empty()) {
        return {};
    }
    auto tx = sql::Transaction::begin(m_db);
    if (!tx) {
        return std::unexpected(tx.error());
    }
    for (const TopMinute& minute : minutes) {
        if (auto stored = insertTop(minute); !stored) {
            return stored;
        }
    }
    return tx->commit();
}

// Deletes rows older than their retention, then, if asked, the bodies nothing refers to any more,
// all in one transaction. With a reference of 12:00 and one hour for raw samples, those before
// 11:00 go, provided they lie below the last folded one. Free pages are handed back only after the
// commit.
sql::Result<void> Writer::prune(system_clock::time_point reference, const Retention& retention,
                                bool sweepProfiles) {
    auto tx = sql::Transaction::begin(m_db);
    if (!tx) {
        return std::unexpected(tx.error());
    }
    // A sample not yet folded into a stored minute is kept whatever its time stamp says, and so
    // is the last one folded: the newest row stays, so new ids stay above every folded one.
    std::vector<std::pair<const char*, std::int64_t>> deletes{
        {"DELETE FROM samples WHERE ts_ns < ? AND id < (SELECT through_sample FROM rollup)",
         toNs(reference - retention.raw)},
        {"DELETE FROM minutes WHERE start_ns < ?", toNs(reference - retention.minutes)},
        {"DELETE FROM alerts WHERE ts_ns < ?", toNs(reference - retention.minutes)},
        {"DELETE FROM top_processes WHERE minute_ns < ?", toNs(reference - retention.minutes)},
    };
    // With no retention set for snapshots, they are not deleted by age, and the bodies they refer
    // to stay as well.
    if (retention.snapshots) {
        deletes.emplace_back("DELETE FROM snapshots WHERE ts_ns < ?",
                             toNs(reference - *retention.snapshots));
    }
    for (const auto& [text, cutoff] : deletes) {
        auto s = m_db.prepare(text);
        if (!s) {
            return std::unexpected(s.error());
        }
        s->bind(1, cutoff);
        if (auto ran = s->run(); !ran) {
            return ran;
        }
    }
    if (sweepProfiles) {
        // Runs after the deletes, so bodies they have just orphaned go too. The IS NOT NULL
        // filters are essential: NOT IN is never true against a list that contains NULL, so a
        // single snapshot without a profile would keep every body.
        for (const char* sweep :
             {"DELETE FROM profile_texts WHERE id NOT IN "
              "(SELECT profile_text FROM snapshots WHERE profile_text IS NOT NULL)",
              "DELETE FROM profile_maps WHERE id NOT IN "
              "(SELECT profile_map FROM snapshots WHERE profile_map IS NOT NULL)",
              "DELETE FROM top_commands WHERE id NOT IN "
              "(SELECT command FROM top_processes WHERE command IS NOT NULL)"}) {
            if (auto ran = m_db.exec(sweep); !ran) {
                return ran;
            }
        }
        // The caches may name a row just swept away.
        m_lastMap.reset();
        m_lastText = {};
    }
    if (auto committed = tx->commit(); !committed) {
        return committed;
    }
    if (sweepProfiles) {
        // Pages freed by pruning are reused by new rows; only a surplus is handed back.
        auto freePages = m_db.queryInt("PRAGMA freelist_count");
        // At SQLite's default page size of 4096 bytes this is a surplus above 4 MiB. A failed
        // count is passed over, while a failed vacuum is returned although the pruning is already
        // committed.
        if (freePages && *freePages > 1024) {
            if (auto vacuum = m_db.exec("PRAGMA incremental_vacuum"); !vacuum) {
                return vacuum;
            }
        }
    }
    return {};
}

sql::Result<std::optional<system_clock::time_point>> Writer::newestStored() {
    // Each maximum is read from the end of its time index.
    auto s = m_db.prepare(
        "SELECT MAX(t) FROM (SELECT MAX(ts_ns) AS t FROM samples UNION ALL "
        "SELECT MAX(start_ns) FROM minutes UNION ALL SELECT MAX(ts_ns) FROM snapshots)");
    if (!s) {
        return std::unexpected(s.error());
    }
    auto row = s->step();
    if (!row) {
        return std::unexpected(row.error());
    }
    // MAX over an empty table gives NULL and the outer MAX ignores NULLs, so the result is NULL,
    // and hence none, only when all three tables are empty.
    const auto newest = *row ? s->optionalInt64(0) : std::nullopt;
    return newest ? std::optional(fromNs(*newest)) : std::nullopt;
}

// Empties the history but lets this run go on: its own row stays, and folding begins afresh.
sql::Result<void> Writer::clear() {
    auto tx = sql::Transaction::begin(m_db);
    if (!tx) {
        return std::unexpected(tx.error());
    }
    // Ids start again from 1, so nothing is folded yet.
    for (const char* statement :
         {"DELETE FROM samples", "DELETE FROM minutes", "DELETE FROM snapshots",
          "DELETE FROM alerts", "DELETE FROM profile_texts", "DELETE FROM profile_maps",
          "DELETE FROM top_processes", "DELETE FROM top_commands",
          "UPDATE rollup SET through_sample = 0"}) {
        if (auto ran = m_db.exec(statement); !ran) {
            return ran;
        }
    }
    // Snapshots written from now on still carry m_run, so that row has to survive.
    auto others = m_db.prepare("DELETE FROM runs WHERE id != ?");
    if (!others) {
        return std::unexpected(others.error());
    }
    others->bind(1, m_run);
    if (auto ran = others->run(); !ran) {
        return ran;
    }
    if (auto committed = tx->commit(); !committed) {
        return committed;
    }
    // Reset only after the commit. Had an earlier step failed, the rows would still be there and
    // the memory would still match them.
    m_rollup = MinuteRollup();
    m_lastMap.reset();
    m_lastText = {};
    if (auto vacuum = m_db.exec("PRAGMA incremental_vacuum"); !vacuum) {
        return vacuum;
    }
    // Comes last so that the pages freed by the vacuum are included: it copies the log into the
    // database file and cuts the log to zero bytes. A checkpoint cannot run inside a write
    // transaction, so it has to follow the commit.
    return m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace telvix::history
