/*
 * Wraps the SQLite C interface in move-only owners that finalise statements and close connections,
 * and reports failures to open, prepare, step or execute as DbError. Work runs from Database::open
 * through prepare to a Statement, which is bound, stepped, read by column and reset before its
 * next run. A Statement borrows the raw connection handle, so it survives a move of its Database;
 * a Transaction points at the Database object itself, which must therefore stay in place until the
 * transaction ends.
 */
#include "history/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace telvix::history::sql {
namespace {

// The first row of sql as read reads it; a value-initialised T when there is no row.
template <typename T, typename Read>
Result<T> queryFirst(Database& db, const char* sql, Read read) {
    auto statement = db.prepare(sql);
    if (!statement) {
        return std::unexpected(statement.error());
    }
    auto row = statement->step();
    if (!row) {
        return std::unexpected(row.error());
    }
    // read must return a value of its own: the statement is finalised on return, and views into
    // its row die with it.
    return *row ? read(*statement) : T{};
}

}  // namespace

bool DbError::isDamage() const {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Lock contention (SQLITE_BUSY, SQLITE_LOCKED) counts too. The comparison is with primary codes,
// so the code must already be masked.
bool DbError::isWriteRefused() const {
    return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_READONLY ||
           code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_BUSY ||
           code == SQLITE_LOCKED;
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_db(other.m_db) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check self-assignment would finalise the statement and keep the dead pointer.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_db = other.m_db;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
}

void Statement::bind(int index, double value) {
    sqlite3_bind_double(m_statement, index, value);
}

void Statement::bind(int index, std::optional<double> value) {
    if (value) {
        bind(index, *value);
    } else {
        bindNull(index);
    }
}

// A view whose data() is null binds NULL, not an empty blob, and a NOT NULL column refuses that.
void Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

void Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(m_statement, index);
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, becomes SQLITE_IOERR, 10. The
    // message is copied now because a later call on the connection may replace it.
    return std::unexpected(DbError{rc & 0xff, sqlite3_errmsg(m_db)});
}

Result<void> Statement::run() {
    auto row = step();
    while (row && *row) {
        row = step();
    }
    // The error, if there is one, already sits in row, so resetting here loses nothing and leaves
    // the statement reusable after a failure too.
    reset();
    if (!row) {
        return std::unexpected(row.error());
    }
    return {};
}

// sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a parameter not
// bound again would carry its value into the next run.
void Statement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Columns count from 0, unlike parameters. Ask before reading the value, since a converting read
// leaves the reported type undefined.
bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

std::optional<double> Statement::optionalReal(int column) const {
    // real() turns NULL into 0.0, so a missing reading has to be caught first.
    if (isNull(column)) {
        return std::nullopt;
    }
    return real(column);
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return int64(column);
}

std::string_view Statement::text(int column) const {
    // The text is fetched before its size because fetching may convert the value and change its
    // byte count.
    const unsigned char* data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    if (data == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

std::string_view Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // A zero-length blob also comes back as a null pointer; isNull tells it from NULL.
    if (data == nullptr) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

Result<Database> Database::open(const std::filesystem::path& file, Access access) {
    const int flags = access == Access::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                  : SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    // Owned before rc is checked: a failed open usually still yields a handle, which must be
    // closed and which carries the message read below.
    Database owned(db);
    if (rc != SQLITE_OK) {
        if (db == nullptr) {
            return std::unexpected(DbError{SQLITE_NOMEM, "out of memory"});
        }
        return std::unexpected(owned.error(rc));
    }
    // Another connection may hold the write lock for the length of one batch.
    sqlite3_busy_timeout(db, 2000);
    return owned;
}

Database::Database(Database&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// sqlite3_close_v2 puts off the real close until the last statement is finalised, so a Statement
// may outlive its Database.
Database::~Database() {
    sqlite3_close_v2(m_db);
}

DbError Database::error(int code) const {
    return {code & 0xff, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)};
}

// Compiles only the first statement in sql; the null tail pointer drops whatever follows it.
Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        return std::unexpected(error(rc));
    }
    return Statement(statement, m_db);
}

// Runs the statements in sql one after another and stops at the first failure; earlier ones stay
// in effect unless a transaction encloses them.
Result<void> Database::exec(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return std::unexpected(error(rc));
    }
    return {};
}

Result<std::int64_t> Database::queryInt(const char* sql) {
    return queryFirst<std::int64_t>(*this, sql, [](const Statement& row) { return row.int64(0); });
}

Result<std::string> Database::queryText(const char* sql) {
    return queryFirst<std::string>(*this, sql,
                                   [](const Statement& row) { return std::string(row.blob(0)); });
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(m_db);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

Result<Transaction> Transaction::begin(Database& db) {
    // IMMEDIATE takes the write lock now, so a busy file fails here and not halfway through.
    if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) {
        return std::unexpected(begun.error());
    }
    return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

// SQLite rolls back by itself after some errors, such as a full disk; autocommit is then on again
// and another ROLLBACK would fail.
Transaction::~Transaction() {
    if (m_db != nullptr && !sqlite3_get_autocommit(m_db->handle())) {
        m_db->exec("ROLLBACK");
    }
}

// A failed COMMIT keeps m_db, so the destructor can still roll back. After success m_db is null,
// and commit must not be called again.
Result<void> Transaction::commit() {
    auto done = m_db->exec("COMMIT");
    if (!done) {
        return done;
    }
    m_db = nullptr;
    return {};
}

}  // namespace telvix::history::sql
