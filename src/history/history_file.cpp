/*
 * Works out where the history lives and turns that path into a locked, checked and migrated
 * connection. openForWriting runs the steps in order: folder, lock, then openAndMigrate, and if
 * that reports damage, one rename and one more attempt. The lock is taken before the database is
 * opened, so a process that fails to get it returns without touching the history. Lock and
 * connection leave together in OpenedHistory; on an early return both are released by their
 * destructors.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/timestamp.h"
#include "history/schema.h"

namespace telvix::history {
namespace {

namespace fs = std::filesystem;

// Adds to the whole name instead of replacing the extension: "history.sqlite" and "-wal" give
// "history.sqlite-wal", the name SQLite gives its log.
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    return fs::path(file.string() + std::string(suffix));
}

OpenFailure refused(std::string message) {
    return {OpenFailure::Kind::Refused, std::move(message)};
}

// Opens, configures and checks the file; the error tells damage from other failures.
sql::Result<sql::Database> openChecked(const fs::path& file) {
    auto db = sql::Database::open(file, sql::Database::Access::ReadWrite);
    if (!db) {
        return db;
    }
    if (auto configured = configureWriter(*db); !configured) {
        return std::unexpected(configured.error());
    }
    // Only the first problem is needed to decide; the full check of a month of history takes
    // well under a second, on the writer thread.
    auto verdict = db->queryText("PRAGMA integrity_check(1)");
    if (!verdict) {
        return std::unexpected(verdict.error());
    }
    if (*verdict != "ok") {
        return std::unexpected(sql::DbError{SQLITE_CORRUPT, *verdict});
    }
    return db;
}

// The connection is closed again when this fails, so the file can be renamed.
sql::Result<std::pair<sql::Database, SchemaState>> openAndMigrate(const fs::path& file) {
    auto db = openChecked(file);
    if (!db) {
        return std::unexpected(db.error());
    }
    auto schema = migrate(*db);
    if (!schema) {
        return std::unexpected(schema.error());
    }
    return std::pair{std::move(*db), *schema};
}

// A free name for the damaged file; a second break within the same second gets a number.
fs::path asideName(const fs::path& file, std::chrono::system_clock::time_point now) {
    const std::string stem =
        file.string() + ".broken-" + common::Timestamp::local(now).fileNameForm();
    fs::path candidate(stem);
    // The log's name is tested too, because moveAside renames the log to it and a rename replaces
    // a file already there. With the plain name taken, the next ones tried end in "-2", then "-3".
    for (int n = 2; fs::exists(candidate) || fs::exists(withSuffix(candidate, "-wal")); ++n) {
        candidate = stem + "-" + std::to_string(n);
    }
    return candidate;
}

// Only the rename of the main file decides success. The log and shared-memory files may not exist,
// so they do not affect the result.
std::expected<fs::path, OpenFailure> moveAside(const fs::path& file,
                                               std::chrono::system_clock::time_point now) {
    const fs::path aside = asideName(file, now);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        return std::unexpected(
            refused("the damaged history file could not be renamed: " + ec.message()));
    }
    // A log left beside it belongs to the damaged file; a new file must never replay it.
    fs::rename(withSuffix(file, "-wal"), withSuffix(aside, "-wal"), ec);
    // SQLite rebuilds the shared-memory index from the log when it needs it, so it is deleted and
    // not kept with the damaged file.
    fs::remove(withSuffix(file, "-shm"), ec);
    return aside;
}

}  // namespace

fs::path historyFileFor(const char* xdgStateHome, const char* home) {
    // getenv gives null for an unset variable, and a path must not be built from null, so the
    // pointer is tested first.
    if (xdgStateHome != nullptr && *xdgStateHome != '\0' && fs::path(xdgStateHome).is_absolute()) {
        return fs::path(xdgStateHome) / "telvix" / "history.sqlite";
    }
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "state" / "telvix" / "history.sqlite";
    }
    // openForWriting recognises this empty path and refuses it before it creates anything.
    return {};
}

fs::path defaultHistoryFile() {
    return historyFileFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

// Closing the descriptor held so far gives up its lock before the other is taken over. The self
// test keeps a self-move from closing the lock it should keep.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileLock::Outcome FileLock::tryAcquire(const fs::path& lockFile) {
    // An flock belongs to the open file, not to the process. Without O_CLOEXEC a program started
    // from here could inherit the descriptor and keep the lock after this process has ended.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, which openForWriting turns into its message when the outcome is
        // Failed, so the value is kept across the call.
        const int error = errno;
        ::close(fd);
        errno = error;
        return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
    }
    *this = FileLock();
    // Any descriptor held before was closed by the assignment above, so it does not leak when this
    // one is stored.
    m_fd = fd;
    return Outcome::Acquired;
}

std::optional<FileIdentity> identityOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Inode numbers are unique only within one file system, hence the pair.
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

std::expected<OpenedHistory, OpenFailure> openForWriting(
    const fs::path& file, std::chrono::system_clock::time_point now) {
    if (file.empty()) {
        return std::unexpected(refused("no folder for the history (HOME is not set)"));
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        return std::unexpected(refused("the folder " + file.parent_path().string() +
                                       " cannot be created: " + ec.message()));
    }
    FileLock lock;
    // The lock has a file of its own, so moving a damaged history aside leaves the lock in place
    // for the new one.
    switch (lock.tryAcquire(withSuffix(file, ".lock"))) {
        case FileLock::Outcome::Acquired:
            break;
        case FileLock::Outcome::HeldElsewhere:
            return std::unexpected(
                OpenFailure{OpenFailure::Kind::HeldElsewhere, "another Telvix is recording it"});
        case FileLock::Outcome::Failed:
            return std::unexpected(refused("the folder " + file.parent_path().string() +
                                           " cannot be written: " + std::strerror(errno)));
    }

    std::optional<fs::path> movedAside;
    auto opened = openAndMigrate(file);
    // An error that does not count as damage leaves the file where it is. The second attempt is
    // not followed by a third: if it fails too, its error is returned as Refused, whatever its
    // kind.
    if (!opened && opened.error().isDamage()) {
        auto aside = moveAside(file, now);
        if (!aside) {
            return std::unexpected(aside.error());
        }
        movedAside = *aside;
        opened = openAndMigrate(file);
    }
    if (!opened) {
        return std::unexpected(refused(opened.error().message));
    }
    // A newer format arrives as a successful migrate with its own state, so such a file is not
    // renamed as damaged. Returning here closes the connection and drops the lock.
    if (opened->second == SchemaState::Newer) {
        return std::unexpected(
            OpenFailure{OpenFailure::Kind::NewerFormat, "it was written by a newer Telvix"});
    }
    // Read only now, because the open above may have created the file or put a new one in place of
    // a damaged one.
    const auto identity = identityOf(file);
    if (!identity) {
        return std::unexpected(refused("the history file vanished as it was opened"));
    }
    return OpenedHistory{std::move(opened->first), std::move(lock), *identity, movedAside};
}

}  // namespace telvix::history
