#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "common/bounded_queue.h"
#include "history/reader.h"
#include "history/recorder.h"
#include "history/top_sampler.h"
#include "monitor/stats.h"
#include "snapshot/snapshot.h"

namespace telvix::ui {

class GuiDispatcher;

// The history on disk for the window: the recorder while "Record history" is on, and the
// thread the History tab's queries run on, so the GUI thread never waits for the disk.
class HistoryState {
public:
    using StatusHandler = std::function<void(const history::RecorderStatus&)>;
    using NoticeHandler = std::function<void(const std::string&)>;

    ~HistoryState();

    // Where the history lives, and where status changes and notices go: both handlers run on
    // the GUI thread, posted through dispatcher. GUI thread, once, before anything else here.
    void configure(std::filesystem::path file, GuiDispatcher* dispatcher, StatusHandler onStatus,
                   NoticeHandler onNotice);
    const std::filesystem::path& file() const { return m_file; }

    // Starts the recorder the first time it is turned on; off only stops handing it records.
    // GUI thread.
    void setRecording(bool on);
    bool recording() const { return m_on; }
    // Whether a monitoring session runs: the top processes are collected while it does and
    // recording is on. GUI thread.
    void setMonitoring(bool on);
    bool collectingProcesses() const { return m_topCollector != nullptr; }
    void setRetention(const history::Retention& retention);
    // Whether the top processes keep other users' command lines. GUI thread.
    void setRecordOthersCommandLines(bool on);
    history::Retention retention() const;
    // Deletes everything recorded, on the writer thread. GUI thread.
    void clear();
    // The run this window records under; none before the file is open for writing.
    std::optional<std::int64_t> run() const;

    // Any thread; never waits for the disk.
    void recordSample(const monitor::Stats& sample);
    void recordAlert(const history::AlertRow& alert);
    // A ticket for waitStored; none while not recording.
    std::optional<std::uint64_t> recordSnapshot(const snapshot::Snapshot& snap);
    // Waits up to timeout for the snapshot to be in the file. Never on the GUI thread.
    bool waitStored(std::uint64_t ticket, std::chrono::milliseconds timeout);

    // Runs job on the query thread with a reader of the file, or none when it cannot be
    // opened (no history yet). Jobs run in order; a full queue drops the job and returns false.
    // Any thread.
    bool query(std::function<void(history::Reader*)> job);

    // Writes what is pending and ends both threads. GUI thread, when the window closes.
    void shutdown();

private:
    std::shared_ptr<history::Recorder> recorder() const;
    // Starts or ends the top processes' collection as recording and monitoring say.
    void followTopCollection();

    std::filesystem::path m_file;
    GuiDispatcher* m_dispatcher = nullptr;
    StatusHandler m_onStatus;
    NoticeHandler m_onNotice;
    std::atomic<bool> m_on{false};

    mutable std::mutex m_mutex;  // guards the two below
    std::shared_ptr<history::Recorder> m_recorder;
    history::Retention m_retention;
    // GUI thread; while recording and monitoring
    std::unique_ptr<history::TopCollector> m_topCollector;
    bool m_monitoring = false;                // GUI thread
    bool m_recordOthersCommandLines = false;  // GUI thread

    common::BoundedQueue<std::function<void(history::Reader*)>> m_jobs{64};
    std::jthread m_queries;  // last: ends before the members it uses
};

}  // namespace telvix::ui
