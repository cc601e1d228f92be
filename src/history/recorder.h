#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/retention_clock.h"
#include "history/sample_row.h"
#include "history/top_minute.h"
#include "history/writer.h"
#include "snapshot/snapshot.h"

namespace telvix::history {

enum class RecorderState {
    Starting,   // the file is being opened
    Recording,  // samples and snapshots reach the file
    Paused,     // writing failed (no room, no permission); retried, nothing stored is lost
    ReadOnly,   // another Telvix records, or a newer one wrote the file
};

struct RecorderStatus {
    RecorderState state = RecorderState::Starting;
    std::string message;  // one line for the window; empty while recording

    friend bool operator==(const RecorderStatus&, const RecorderStatus&) = default;
};

struct RecorderOptions {
    std::filesystem::path file;
    Retention retention;
    std::chrono::milliseconds batchPeriod{1000};  // one transaction per period
    std::chrono::milliseconds retryPeriod{5000};  // reopening after a refusal
    std::chrono::milliseconds prunePeriod{60000};
    // Called on the writer thread when the status changes; must not wait for the GUI thread.
    std::function<void(const RecorderStatus&)> onStatus;
    // Called once on the writer thread with a sentence for the user, e.g. a damaged file set
    // aside.
    std::function<void(const std::string&)> onNotice;
    // Called on the writer thread with a line for the log, e.g. the clock set.
    std::function<void(const std::string&)> onLog;
    // The boot clock retention measures passing time with.
    std::function<std::chrono::nanoseconds()> bootClock = bootClockNow;
};

// Records samples and snapshots on its own writer thread, the only one that writes the file.
// Every public call may come from any thread and never waits for the disk, except waitStored
// and the destructor (which writes what is still pending).
class Recorder {
public:
    explicit Recorder(RecorderOptions options);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Queued for the next batch. While writing is paused up to an hour of samples waits;
    // while another process records, samples are dropped (that process has its own).
    void record(const SampleRow& sample);
    // Queued for the next batch, like a sample; the newest kMaxPendingAlerts wait.
    void record(const AlertRow& alert);
    // Queued for the next batch, like samples; up to an hour of minutes waits.
    void record(TopMinute minute);
    // Written at once, with the samples waiting. Returns a ticket for waitStored.
    std::uint64_t record(snapshot::Snapshot snap);
    // True once the snapshot with this ticket is in the file; false after timeout, or as soon
    // as a write of it failed.
    bool waitStored(std::uint64_t ticket, std::chrono::milliseconds timeout);

    void setRetention(const Retention& retention);
    // Deletes everything recorded so far, on the writer thread.
    void clear();

    RecorderStatus status() const;
    // The run this process records under, once the file is open for writing.
    std::optional<std::int64_t> run() const;
    const std::filesystem::path& file() const { return m_options.file; }

    static constexpr std::size_t kMaxPendingSamples = 7200;
    static constexpr std::size_t kMaxPendingSnapshots = 10000;
    static constexpr std::size_t kMaxPendingJumps = 16;
    static constexpr std::size_t kMaxPendingAlerts = 256;
    static constexpr std::size_t kMaxPendingTopMinutes = 60;

private:
    void loop(std::stop_token stop);
    // Under m_mutex.
    void observeClock(std::chrono::system_clock::time_point stamp);
    void setStatus(RecorderStatus status);

    const RecorderOptions m_options;

    mutable std::mutex m_mutex;  // guards everything below up to m_thread
    std::condition_variable_any m_wake;
    std::condition_variable m_stored;
    std::vector<SampleRow> m_samples;
    std::vector<AlertRow> m_alerts;
    std::vector<TopMinute> m_topMinutes;
    std::deque<std::pair<std::uint64_t, snapshot::Snapshot>> m_snaps;  // with their tickets
    std::uint64_t m_lastTicket = 0;
    std::uint64_t m_storedThrough = 0;
    std::uint64_t m_attemptedThrough = 0;
    bool m_clearRequested = false;
    bool m_dropSamples = false;  // another process records
    Retention m_retention;
    RetentionClock m_clock;
    std::vector<std::chrono::nanoseconds> m_jumps;  // of the clock, not yet logged
    RecorderStatus m_status;
    std::optional<std::int64_t> m_run;

    std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

}  // namespace telvix::history
