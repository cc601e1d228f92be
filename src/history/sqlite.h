#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace telvix::history::sql {

// A failed SQLite call: its primary result code (SQLITE_FULL, SQLITE_NOTADB, …) and the
// library's message.
struct DbError {
    int code = 0;
    std::string message;

    // The file is not a database or its pages are damaged.
    bool isDamage() const;
    // Writing failed for want of room or permission; retrying later may succeed.
    bool isWriteRefused() const;
};

template <typename T>
using Result = std::expected<T, DbError>;

class Database;

// One prepared statement. Values are only ever bound, never spliced into the SQL.
// Used by the thread that owns its database.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1, as in SQLite.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::optional<double> value);
    // The bytes are copied; they need not outlive the call.
    void bindBlob(int index, std::string_view bytes);
    void bindText(int index, std::string_view text);
    void bindNull(int index);

    // True while a row is available, false when done.
    Result<bool> step();
    // Steps a statement that returns no rows to its end.
    Result<void> run();
    // Makes the statement ready for new bindings and a new run.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;
    // Valid until the next step or reset.
    std::string_view blob(int column) const;
    std::string_view text(int column) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* statement, sqlite3* db) : m_statement(statement), m_db(db) {}

    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_db = nullptr;
};

// One connection. Not shared between threads: each thread that needs the file opens its own.
class Database {
public:
    enum class Access { ReadWrite, ReadOnly };

    static Result<Database> open(const std::filesystem::path& file, Access access);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Result<Statement> prepare(std::string_view sql);
    // For fixed SQL with no parameters (schema, pragmas, BEGIN/COMMIT).
    Result<void> exec(const char* sql);
    // The single integer a fixed query such as a pragma returns.
    Result<std::int64_t> queryInt(const char* sql);

    // The text a fixed query returns in its first column, empty for no row.
    Result<std::string> queryText(const char* sql);

    std::int64_t lastInsertId() const;
    // Rows changed by the last statement.
    std::int64_t changes() const;
    sqlite3* handle() const { return m_db; }

private:
    explicit Database(sqlite3* db) : m_db(db) {}
    DbError error(int code) const;

    sqlite3* m_db = nullptr;
};

// Rolls back on destruction unless committed.
class Transaction {
public:
    static Result<Transaction> begin(Database& db);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    Result<void> commit();

private:
    explicit Transaction(Database& db) : m_db(&db) {}
    Database* m_db;
};

}  // namespace telvix::history::sql
