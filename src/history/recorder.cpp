/*
 * Queues records from any thread under one mutex and stores them from a single worker thread. Each
 * pass of loop moves the queues into its own lists, lets go of the mutex, and then does the file
 * work: opening, clearing, writing, pruning. Records of a failed write stay in those lists and are
 * tried again, within the limits that keepNewest applies. Snapshots carry rising tickets, which
 * settle turns into the two marks that waitStored compares. Status changes and notices reach the
 * owner through callbacks made on the worker with the mutex released.
 */
#include "history/recorder.h"

#include <sqlite3.h>

#include <algorithm>

#include "history/history_file.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

constexpr auto kSweepPeriod = hours(1);

std::string pausedBecause(const sql::DbError& e) {
    switch (e.code) {
        case SQLITE_FULL:
            return "History recording paused: the disk is full.";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return "History recording paused: the history file cannot be written.";
        default:
            return "History recording paused: " + e.message + ".";
    }
}

// Removes from the front, where the oldest entries are: 7203 samples with a limit of 7200 lose the
// first 3.
template <typename T>
void keepNewest(T& items, std::size_t limit) {
    if (items.size() > limit) {
        items.erase(items.begin(), items.begin() + static_cast<long>(items.size() - limit));
    }
}

}  // namespace

Recorder::Recorder(RecorderOptions options)
    : m_options(std::move(options)), m_retention(m_options.retention) {
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

Recorder::~Recorder() {
    // The request also ends the timed wait in loop, since that wait takes the stop token. m_thread
    // then joins as it is destroyed, so destruction lasts until the final pass has tried to write
    // what is pending.
    m_thread.request_stop();
}

void Recorder::record(const SampleRow& sample) {
    std::lock_guard lock(m_mutex);
    if (m_dropSamples) {
        return;
    }
    if (m_samples.size() >= kMaxPendingSamples) {
        m_samples.erase(m_samples.begin());
    }
    observeClock(sample.TS.time);
    m_samples.push_back(sample);
}

void Recorder::record(const AlertRow& alert) {
    std::lock_guard lock(m_mutex);
    if (m_alerts.size() >= kMaxPendingAlerts) {
        m_alerts.erase(m_alerts.begin());
    }
    m_alerts.push_back(alert);
}

void Recorder::record(TopMinute minute) {
    std::lock_guard lock(m_mutex);
    if (m_dropSamples) {
        return;
    }
    if (m_topMinutes.size() >= kMaxPendingTopMinutes) {
        m_topMinutes.erase(m_topMinutes.begin());
    }
    m_topMinutes.push_back(std::move(minute));
}

void Recorder::observeClock(system_clock::time_point stamp) {
    if (const auto jump = m_clock.observe(stamp, m_options.bootClock())) {
        if (m_jumps.size() < kMaxPendingJumps) {
            m_jumps.push_back(*jump);
        }
    }
}

std::uint64_t Recorder::record(snapshot::Snapshot snap) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        // Numbered under the same lock that queues it, so queue order is ticket order and settle
        // can take the last entry as the highest. The first ticket is 1, above the initial 0 of
        // both marks.
        ticket = ++m_lastTicket;
        if (m_snaps.size() >= kMaxPendingSnapshots) {
            m_snaps.pop_front();
        }
        observeClock(snap.TS.time);
        m_snaps.emplace_back(ticket, std::move(snap));
    }
    m_wake.notify_one();
    return ticket;
}

bool Recorder::waitStored(std::uint64_t ticket, milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Waits for an attempt, not a success: with ticket 5 attempted and 4 the last one stored, the
    // call returns false at once instead of using up the timeout. A later retry may still store
    // that snapshot.
    m_stored.wait_for(lock, timeout, [&] { return m_attemptedThrough >= ticket; });
    return m_storedThrough >= ticket;
}

void Recorder::setRetention(const Retention& retention) {
    std::lock_guard lock(m_mutex);
    m_retention = retention;
}

void Recorder::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_clearRequested = true;
    }
    m_wake.notify_one();
}

RecorderStatus Recorder::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<std::int64_t> Recorder::run() const {
    std::lock_guard lock(m_mutex);
    return m_run;
}

void Recorder::setStatus(RecorderStatus status) {
    {
        std::lock_guard lock(m_mutex);
        // loop reports Recording after each successful batch; the comparison keeps that from
        // calling onStatus every time.
        if (m_status == status) {
            return;
        }
        m_status = status;
    }
    // Called with the mutex released, so the callback may itself call status() or run(), which
    // lock it.
    if (m_options.onStatus) {
        m_options.onStatus(status);
    }
}

void Recorder::loop(std::stop_token stop) {
    std::optional<Writer> writer;
    FileLock lock;
    FileIdentity identity;  // of the file writer has open
    bool fileLost = false;  // the open file was deleted or replaced; a new one is being opened
    std::vector<SampleRow> samples;     // taken from the queue, not yet in the file
    std::vector<TopMinute> topMinutes;  // likewise
    std::vector<AlertRow> alerts;       // likewise
    std::vector<std::pair<std::uint64_t, snapshot::Snapshot>> snaps;
    std::vector<snapshot::Snapshot> batch;

    const auto start = steady_clock::now();
    auto nextBatch = start + m_options.batchPeriod;
    auto nextOpen = start;
    auto nextPrune = start;
    auto nextSweep = start;

    // Raises the marks to the newest ticket in hand and wakes the waiters. std::max keeps the
    // marks from ever going down.
    auto settle = [&](bool stored) {
        if (snaps.empty()) {
            return;
        }
        {
            std::lock_guard guard(m_mutex);
            m_attemptedThrough = std::max(m_attemptedThrough, snaps.back().first);
            if (stored) {
                m_storedThrough = std::max(m_storedThrough, snaps.back().first);
            }
        }
        m_stored.notify_all();
    };
    // Pauses recording but keeps an open writer unless the file is damaged, so the next due batch
    // tries the same connection again. On damage the writer is dropped, and with nextOpen set to
    // the present the next pass reopens the file.
    auto fail = [&](const sql::DbError& e) {
        setStatus({RecorderState::Paused, pausedBecause(e)});
        if (e.isDamage()) {
            // The file was damaged under us: reopening checks it and sets it aside.
            writer.reset();
            lock = FileLock();
            nextOpen = steady_clock::now();
        }
    };

    for (;;) {
        bool clearNow = false;
        Retention retention;
        std::optional<system_clock::time_point> reference;
        std::vector<nanoseconds> jumps;
        {
            std::unique_lock guard(m_mutex);
            const auto wakeAt = writer ? nextBatch : std::min(nextBatch, nextOpen);
            // Without a writer the thread also wakes for the next opening attempt. Entries already
            // held in the local lists do not satisfy the condition, so a snapshot whose write
            // failed waits for the timer rather than being retried in a tight loop.
            m_wake.wait_until(guard, stop, wakeAt,
                              [&] { return !m_snaps.empty() || m_clearRequested; });
            std::move(m_samples.begin(), m_samples.end(), std::back_inserter(samples));
            m_samples.clear();
            std::move(m_alerts.begin(), m_alerts.end(), std::back_inserter(alerts));
            m_alerts.clear();
            std::move(m_topMinutes.begin(), m_topMinutes.end(), std::back_inserter(topMinutes));
            m_topMinutes.clear();
            std::move(m_snaps.begin(), m_snaps.end(), std::back_inserter(snaps));
            m_snaps.clear();
            clearNow = std::exchange(m_clearRequested, false);
            retention = m_retention;
            reference = m_clock.reference();
            jumps = std::exchange(m_jumps, {});
        }
        for (const nanoseconds jump : jumps) {
            if (m_options.onLog) {
                m_options.onLog("the clock was set " + jumpText(jump) +
                                "; the history takes it as a new period, not as time passed");
            }
        }
        const bool stopping = stop.stop_requested();
        const auto now = steady_clock::now();

        // Writes into a deleted file would reach no disk: the file at the path must be ours.
        if (writer && identityOf(m_options.file) != identity) {
            // SQLite closes a moved file without touching the log and index now at the path.
            writer.reset();
            lock = FileLock();
            fileLost = true;
            nextOpen = now;
            setStatus({RecorderState::Paused,
                       "History recording paused: the history file was deleted or replaced."});
        }

        if (!writer && now >= nextOpen) {
            nextOpen = now + m_options.retryPeriod;
            auto opened = openForWriting(m_options.file, system_clock::now());
            if (opened) {
                auto started = Writer::start(std::move(opened->db), common::Timestamp::now());
                if (started) {
                    writer.emplace(std::move(*started));
                    lock = std::move(opened->lock);
                    identity = opened->identity;
                    const auto newest = writer->newestStored();
                    {
                        std::lock_guard guard(m_mutex);
                        m_run = writer->run();
                        m_dropSamples = false;
                        if (newest && *newest) {
                            m_clock.noteStored(**newest);
                        }
                    }
                    setStatus({RecorderState::Recording, {}});
                    if (std::exchange(fileLost, false) && m_options.onNotice) {
                        m_options.onNotice(
                            "The history file was deleted or replaced while recording; "
                            "recording goes on in " +
                            m_options.file.string() + ".");
                    }
                    if (opened->movedAside && m_options.onNotice) {
                        m_options.onNotice("The history file was damaged. It was set aside as " +
                                           opened->movedAside->filename().string() +
                                           " and a new history was started.");
                    }
                } else {
                    fail(started.error());
                }
            } else if (opened.error().kind == OpenFailure::Kind::Refused) {
                setStatus({RecorderState::Paused,
                           "History recording paused: " + opened.error().message + "."});
            } else {
                {
                    // Samples and minutes are dropped here, both those in hand and new ones, until
                    // a later attempt opens the file and resets the flag. Alerts and snapshots go
                    // on waiting, up to their limits.
                    std::lock_guard guard(m_mutex);
                    m_dropSamples = true;
                }
                samples.clear();
                topMinutes.clear();
                setStatus({RecorderState::ReadOnly,
                           "History is read-only: " + opened.error().message + "."});
            }
        }

        if (writer && clearNow) {
            samples.clear();
            alerts.clear();
            topMinutes.clear();
            if (auto cleared = writer->clear(); !cleared) {
                fail(cleared.error());
            }
        }
        // A snapshot arriving 300 ms into a 1000 ms period is written at once and takes the
        // waiting samples along; nextBatch stays where it was.
        const bool due = now >= nextBatch || !snaps.empty() || stopping;
        if (writer && due && (!samples.empty() || !snaps.empty() || !alerts.empty())) {
            batch.clear();
            for (auto& [ticket, snap] : snaps) {
                batch.push_back(std::move(snap));
            }
            auto written = writer->write(samples, batch, alerts);
            if (written) {
                // settle reads the last ticket from snaps, so it must come before snaps is
                // cleared.
                settle(true);
                samples.clear();
                alerts.clear();
                snaps.clear();
                setStatus({RecorderState::Recording, {}});
            } else {
                // The records stay for the next attempt; they were only moved into batch.
                for (std::size_t i = 0; i < snaps.size(); ++i) {
                    snaps[i].second = std::move(batch[i]);
                }
                settle(false);
                fail(written.error());
            }
        } else if (!writer) {
            // With no file open the attempt counts as failed, so waitStored returns now rather
            // than at its timeout.
            settle(false);
        }
        // A separate write from the batch above: if it fails, only the minutes stay for the next
        // attempt and the samples just stored are not written again.
        if (writer && due && !topMinutes.empty()) {
            if (auto written = writer->write(topMinutes); written) {
                topMinutes.clear();
            } else {
                fail(written.error());
            }
        }
        // Only by times this recorder has seen pass: no single reading of the wall clock.
        if (writer && reference && now >= nextPrune && !stopping) {
            nextPrune = now + m_options.prunePeriod;
            const bool sweep = now >= nextSweep;
            if (sweep) {
                nextSweep = now + kSweepPeriod;
            }
            if (auto pruned = writer->prune(*reference, retention, sweep); !pruned) {
                fail(pruned.error());
            }
        }
        // Trimmed after the write attempt, so records over a limit get one try first. Snapshots
        // cut here have already been settled as failed, so no waiter is left hanging on them.
        keepNewest(samples, kMaxPendingSamples);
        keepNewest(alerts, kMaxPendingAlerts);
        keepNewest(topMinutes, kMaxPendingTopMinutes);
        keepNewest(snaps, kMaxPendingSnapshots);
        if (now >= nextBatch) {
            // Keeps a fixed beat unless the thread fell behind. With a period of 1 s, a batch due
            // at 10.0 s and handled at 10.2 s is followed by one at 11.0 s; handled at 12.5 s, the
            // next is at 13.5 s, without a burst of late batches.
            nextBatch += m_options.batchPeriod;
            if (nextBatch <= now) {
                nextBatch = now + m_options.batchPeriod;
            }
        }
        // Checked last, so the pass that sees the stop request still writes what it took from the
        // queues.
        if (stopping) {
            return;
        }
    }
}

}  // namespace telvix::history
