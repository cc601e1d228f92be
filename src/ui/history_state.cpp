/*
 * Ties together a recorder that writes history, a collector that feeds it a TopMinute at a time,
 * and a thread that runs queries on the recorded file. configure() comes first: it sets the file
 * and handlers the rest relies on. Recording and monitoring are separate switches, and the
 * collector exists only while both are on. m_mutex guards the recorder pointer and the retention;
 * shutdown() takes the parts down in a fixed order.
 */
#include "ui/history_state.h"

#include <cstdio>

#include "ui/gui_dispatcher.h"

namespace telvix::ui {

// An earlier shutdown() does no harm: a second one finds the collector, thread and recorder
// already gone.
HistoryState::~HistoryState() {
    shutdown();
}

void HistoryState::configure(std::filesystem::path file, GuiDispatcher* dispatcher,
                             StatusHandler onStatus, NoticeHandler onNotice) {
    m_file = std::move(file);
    m_dispatcher = dispatcher;
    m_onStatus = std::move(onStatus);
    m_onNotice = std::move(onNotice);
    // Started last, because the thread reads m_file without a lock. Each job gets a freshly opened
    // reader, or null when the file cannot be opened, so every job must handle null.
    m_queries = std::jthread([this](std::stop_token stop) {
        while (auto job = m_jobs.pop(stop)) {
            auto reader = history::Reader::open(m_file);
            (*job)(reader ? &*reader : nullptr);
        }
    });
}

// The recorder is made at the first switch-on and kept when recording goes off; only m_on changes
// then, so clear() and run() still reach it. Without a file, recording stays off.
void HistoryState::setRecording(bool on) {
    if (on && !m_file.empty()) {
        std::lock_guard lock(m_mutex);
        if (!m_recorder) {
            history::RecorderOptions options{.file = m_file,
                                             .retention = m_retention,
                                             .batchPeriod = std::chrono::seconds(1),
                                             .retryPeriod = std::chrono::seconds(5),
                                             .prunePeriod = std::chrono::minutes(1),
                                             .onStatus = {},
                                             .onNotice = {},
                                             .onLog = {}};
            // The recorder's thread posts; the handlers run on the GUI thread.
            options.onStatus = [this](const history::RecorderStatus& status) {
                // The status is captured by value, as the handler runs after this callback has
                // returned. The dispatcher must outlive the recorder.
                m_dispatcher->post([this, status] { m_onStatus(status); });
            };
            options.onNotice = [this](const std::string& notice) {
                m_dispatcher->post([this, notice] { m_onNotice(notice); });
            };
            options.onLog = [](const std::string& line) {
                std::fprintf(stderr, "telvix: history: %s\n", line.c_str());
            };
            m_recorder = std::make_shared<history::Recorder>(std::move(options));
        }
    }
    m_on = on && !m_file.empty();
    followTopCollection();
}

void HistoryState::setMonitoring(bool on) {
    m_monitoring = on;
    followTopCollection();
}

// Called after either switch changes, so their order does not matter. Repeated calls with the same
// switches keep the running collector.
void HistoryState::followTopCollection() {
    const bool wanted = m_on && m_monitoring;
    if (wanted && !m_topCollector) {
        history::TopCollectorOptions options;
        options.recordOthersCommandLines = m_recordOthersCommandLines;
        options.onMinute = [this](history::TopMinute minute) {
            // recorder() locks m_mutex, so the collector must not be ended with that mutex held if
            // ending it waits for this callback.
            if (auto r = recorder(); r && m_on) {
                r->record(std::move(minute));
            }
        };
        m_topCollector = std::make_unique<history::TopCollector>(std::move(options));
    } else if (!wanted) {
        // Its last minute goes to the recorder as it ends.
        m_topCollector.reset();
    }
}

// Stored even without a recorder, so that one made later starts with it.
void HistoryState::setRetention(const history::Retention& retention) {
    std::lock_guard lock(m_mutex);
    m_retention = retention;
    if (m_recorder) {
        m_recorder->setRetention(retention);
    }
}

// Reaches a running collector at once and is otherwise kept for the next one.
void HistoryState::setRecordOthersCommandLines(bool on) {
    m_recordOthersCommandLines = on;
    if (m_topCollector) {
        m_topCollector->setRecordOthersCommandLines(on);
    }
}

history::Retention HistoryState::retention() const {
    std::lock_guard lock(m_mutex);
    return m_retention;
}

void HistoryState::clear() {
    if (auto r = recorder()) {
        r->clear();
    }
}

std::optional<std::int64_t> HistoryState::run() const {
    auto r = recorder();
    return r ? r->run() : std::nullopt;
}

// Hands out a shared reference, so callers use the recorder outside the lock and it stays alive
// even if shutdown() lets go of it meanwhile.
std::shared_ptr<history::Recorder> HistoryState::recorder() const {
    std::lock_guard lock(m_mutex);
    return m_recorder;
}

void HistoryState::recordAlert(const history::AlertRow& alert) {
    if (!m_on) {
        return;
    }
    if (auto r = recorder()) {
        r->record(alert);
    }
}

void HistoryState::recordSample(const monitor::Stats& sample) {
    if (!m_on) {
        return;
    }
    if (auto r = recorder()) {
        r->record(history::sampleRowOf(sample));
    }
}

// Gives nothing when recording is off or there is no recorder, so the caller has no ticket to wait
// for.
std::optional<std::uint64_t> HistoryState::recordSnapshot(const snapshot::Snapshot& snap) {
    if (!m_on) {
        return std::nullopt;
    }
    auto r = recorder();
    return r ? std::optional(r->record(snap)) : std::nullopt;
}

// Does not look at m_on, so a snapshot recorded just before recording went off can still be waited
// for. False also when there is no recorder.
bool HistoryState::waitStored(std::uint64_t ticket, std::chrono::milliseconds timeout) {
    auto r = recorder();
    return r && r->waitStored(ticket, timeout);
}

// The job runs later on the query thread, so whatever it captures must live until then. False
// means the queue did not take it.
bool HistoryState::query(std::function<void(history::Reader*)> job) {
    return m_jobs.tryPush(std::move(job));
}

void HistoryState::shutdown() {
    // Its last minute goes to the recorder before the recorder stops.
    m_topCollector.reset();
    // Cleared only after the collector has ended, because onMinute drops a minute once m_on is
    // false.
    m_on = false;
    // Assigning an empty jthread asks the old one to stop and joins it, so a running job is waited
    // for. A job must therefore never call shutdown() itself.
    m_queries = std::jthread();
    std::shared_ptr<history::Recorder> last;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock but released outside it, so stopping the recorder does not hold
        // up others who need m_mutex.
        last = std::move(m_recorder);
    }
    // A sample still being handed over holds its own reference; the last one out stops it.
    last.reset();
}

}  // namespace telvix::ui
