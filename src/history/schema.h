#pragma once

#include <algorithm>

#include "history/sqlite.h"
#include "monitor/registry.h"

namespace telvix::history {

// The layout this program writes, kept in PRAGMA user_version. Every released layout keeps
// its migration step, so a file from any earlier release is brought up to date. A layout after
// the first adds the columns of the metrics that name it, or the tables of a feature.
inline constexpr int kTopProcessesAdded = 3;
inline constexpr int kAlertsAdded = 4;
inline constexpr int kSchemaVersion = std::max(monitor::kHistoryLayout, kAlertsAdded);

enum class SchemaState { Current, Newer };

// Creates the tables in a new file or migrates an older one, in one transaction. A file from a
// newer release is left untouched and reported as Newer.
sql::Result<SchemaState> migrate(sql::Database& db);

// Per-connection settings of the writing connection: WAL, normal sync, a bounded WAL file.
sql::Result<void> configureWriter(sql::Database& db);

}  // namespace telvix::history
