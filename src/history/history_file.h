#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "history/sqlite.h"

namespace telvix::history {

// $XDG_STATE_HOME/telvix/history.sqlite, or ~/.local/state/telvix/history.sqlite when the
// variable is unset, empty or not an absolute path (as the XDG rules ask). Empty when neither
// gives a folder.
std::filesystem::path historyFileFor(const char* xdgStateHome, const char* home);
// The same from this process's environment.
std::filesystem::path defaultHistoryFile();

// An exclusive flock on a file beside the history: the process holding it is the one that
// records. Released when destroyed (or when the process dies, however it dies).
class FileLock {
public:
    enum class Outcome { Acquired, HeldElsewhere, Failed };

    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Never waits for the lock.
    Outcome tryAcquire(const std::filesystem::path& lockFile);
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Which file a path names, to notice the history being deleted or replaced while it is open.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// None when nothing is at the path.
std::optional<FileIdentity> identityOf(const std::filesystem::path& file);

struct OpenedHistory {
    sql::Database db;  // configured for writing and migrated
    FileLock lock;
    FileIdentity identity;  // of the file db has open
    // Set when a damaged file was moved aside to this name before a new one was started.
    std::optional<std::filesystem::path> movedAside;
};

struct OpenFailure {
    enum class Kind {
        HeldElsewhere,  // another process records; read the file, do not write it
        NewerFormat,    // written by a newer release; read it, do not write it
        Refused,        // no folder, no room or no permission; worth trying again later
    };
    Kind kind;
    std::string message;
};

// Takes the lock, opens the file for writing (creating folder and file when missing), checks
// it and migrates it. A file that is not a database or fails the integrity check is renamed to
// "<name>.broken-<YYYYMMDD_hhmmss>" (with its write-ahead log) and a new one is started.
std::expected<OpenedHistory, OpenFailure> openForWriting(const std::filesystem::path& file,
                                                         std::chrono::system_clock::time_point now);

}  // namespace telvix::history
