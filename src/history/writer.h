#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "history/minute_rollup.h"
#include "history/sample_row.h"
#include "history/sqlite.h"
#include "history/top_minute.h"
#include "snapshot/snapshot.h"

namespace telvix::history {

// How long rows are kept: raw samples, per-minute rows, and snapshots (for good unless set).
struct Retention {
    std::chrono::seconds raw = std::chrono::hours(24);
    std::chrono::seconds minutes = std::chrono::days(30);
    std::optional<std::chrono::seconds> snapshots;

    friend bool operator==(const Retention&, const Retention&) = default;
};

// A rule that fired, as the history keeps it.
struct AlertRow {
    common::Timestamp TS;
    std::string rule;  // the rule's settings key
    double value = 0;
    double threshold = 0;
    std::string subject;  // empty for the machine as a whole

    friend bool operator==(const AlertRow&, const AlertRow&) = default;
};

// The writing side of the history: one connection, owned by the one thread that records.
// Every call is one transaction; a failed call leaves the file and this object as they were.
class Writer {
public:
    // db is configured and migrated. Opens a run and completes the per-minute rows a killed
    // earlier run could not write.
    static sql::Result<Writer> start(sql::Database db, const common::Timestamp& runStart);

    // Stores the samples (NaN counts as a missing reading), the per-minute rows they finish,
    // the snapshots and the alerts, all in one transaction.
    sql::Result<void> write(std::span<const SampleRow> samples,
                            std::span<const snapshot::Snapshot> snaps,
                            std::span<const AlertRow> alerts = {});
    // Stores the minutes' top processes, in one transaction.
    sql::Result<void> write(std::span<const TopMinute> minutes);
    // Deletes the rows older than their retention before reference: raw samples (but the last
    // one folded into a minute), per-minute rows, their top processes and the alerts (kept as
    // long as the minutes they mark), and snapshots when they have a retention. With
    // sweepProfiles, also the profile texts and maps no snapshot uses any longer and the command
    // lines no top process names, and hands free pages back to the file system.
    sql::Result<void> prune(std::chrono::system_clock::time_point reference,
                            const Retention& retention, bool sweepProfiles);
    // The newest time stamp of any stored sample, minute or snapshot; none in an empty file.
    sql::Result<std::optional<std::chrono::system_clock::time_point>> newestStored();
    // Deletes every sample, minute row, top process, snapshot, alert and profile, and shrinks
    // the file.
    sql::Result<void> clear();

    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;
    ~Writer();

    std::int64_t run() const { return m_run; }
    sql::Database& database() { return m_db; }

private:
    struct Statements;

    Writer(sql::Database db, std::unique_ptr<Statements> statements);
    sql::Result<void> insertMinute(const MinuteRow& row);
    sql::Result<std::int64_t> storeBody(sql::Statement& find, sql::Statement& insert,
                                        std::string_view body);
    sql::Result<void> insertSnapshot(const snapshot::Snapshot& snap);
    sql::Result<void> insertAlert(const AlertRow& alert);
    sql::Result<void> insertTop(const TopMinute& minute);

    sql::Database m_db;
    std::unique_ptr<Statements> m_statements;
    std::int64_t m_run = 0;
    MinuteRollup m_rollup;
    // The last stored profile text and map: snapshots of one capture profile share them, so
    // most snapshots find their profile here without hashing it.
    snapshot::SharedText m_lastText;
    std::int64_t m_lastTextId = 0;
    std::shared_ptr<const snapshot::ProfileMap> m_lastMap;
    std::int64_t m_lastMapId = 0;
};

}  // namespace telvix::history
