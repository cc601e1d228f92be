/*
 * Runs a recorder against real files and checks what reaches them: batching, stopping, sharing a
 * file, pausing, retention and sudden death. Samples and snapshots are handed to the recorder,
 * which works in the background, so the tests poll its status or count stored rows through a
 * separate reader. A snapshot returns a ticket that can be waited on until it is stored. Mostly
 * the CPU value is a running number, which lets a test see which records arrived.
 */
#include "history/recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "history_test_support.h"

namespace telvix::history {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Waits, with a generous bound, until the condition holds.
template <typename Condition>
bool eventually(Condition condition, milliseconds bound = 20s) {
    const auto until = steady_clock::now() + bound;
    while (!condition()) {
        if (steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class RecorderTest : public HistoryFolderTest {
protected:
    // The retry period is short, so that a paused or read-only recorder recovers quickly in a
    // test, and pruning is a minute apart to keep it out of tests that do not ask for it.
    RecorderOptions options(fs::path file, milliseconds batch) {
        return {.file = std::move(file),
                .retention = {},
                .batchPeriod = batch,
                .retryPeriod = 50ms,
                .prunePeriod = 60s,
                .onStatus = {},
                .onNotice = {},
                .onLog = {}};
    }

    static snapshot::Snapshot snap(double cpu) {
        return {.TS = common::Timestamp::now(), .CPU = cpu, .Profile = nullptr, .ProfileText = {}};
    }

    // One initializer sets the first value, which is stored as cpu_pct; the rest stay empty.
    static SampleRow now(double cpu) { return {.TS = common::Timestamp::now(), .values = {cpu}}; }

    // Gives -1 when the file cannot be opened or the query fails, so polling can begin before the
    // recorder has created the file. A test for 0 therefore also proves that the table exists.
    std::int64_t stored(const char* table) {
        auto reader = Reader::open(file());
        if (!reader) {
            return -1;
        }
        return reader->database()
            .queryInt((std::string("SELECT COUNT(*) FROM ") + table).c_str())
            .value_or(-1);
    }
};

TEST_F(RecorderTest, SamplesWaitForTheBatchAndASnapshotTakesThemAlong) {
    // With a batch period of an hour, the period alone cannot store anything during the test.
    Recorder recorder(options(file(), 1h));
    ASSERT_TRUE(eventually([&] { return recorder.status().state == RecorderState::Recording; }));
    for (int i = 0; i < 5; ++i) {
        recorder.record(now(i));
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stored("samples"), 0);
    // Storing the snapshot writes the waiting samples too, so both counts hold as soon as the
    // ticket is done.
    const auto ticket = recorder.record(snap(1));
    ASSERT_TRUE(recorder.waitStored(ticket, 20s));
    EXPECT_EQ(stored("samples"), 5);
    EXPECT_EQ(stored("snapshots"), 1);
}

TEST_F(RecorderTest, BatchesFollowThePeriodAndACleanStopWritesTheRest) {
    {
        // Samples are handed over without waiting for the Recording state; those that arrive
        // before the file is open must be kept.
        Recorder recorder(options(file(), 50ms));
        for (int i = 0; i < 20; ++i) {
            recorder.record(now(i));
        }
        EXPECT_TRUE(eventually([&] { return stored("samples") == 20; }));
    }
    {
        // The batch is an hour away, so the two samples can reach the file only through the
        // recorder's destructor at the end of the block.
        Recorder recorder(options(file(), 1h));
        ASSERT_TRUE(
            eventually([&] { return recorder.status().state == RecorderState::Recording; }));
        recorder.record(now(1));
        recorder.record(now(2));
    }
    EXPECT_EQ(stored("samples"), 22);
    // Each recorder that gets to write adds one run.
    EXPECT_EQ(stored("runs"), 2);
}

TEST_F(RecorderTest, ASecondRecorderOnlyReadsAndTakesOverWhenTheFirstEnds) {
    std::vector<RecorderStatus> seen;
    std::mutex seenMutex;
    // Held by pointer so the test can end the first recorder while the second lives on.
    auto first = std::make_unique<Recorder>(options(file(), 50ms));
    ASSERT_TRUE(eventually([&] { return first->status().state == RecorderState::Recording; }));
    RecorderOptions secondOptions = options(file(), 50ms);
    // The callback can run on another thread, hence the mutex. The list and mutex are declared
    // before the recorder, so they are destroyed after it and remain valid for its last call.
    secondOptions.onStatus = [&](const RecorderStatus& s) {
        std::lock_guard lock(seenMutex);
        seen.push_back(s);
    };
    Recorder second(secondOptions);
    ASSERT_TRUE(eventually([&] { return second.status().state == RecorderState::ReadOnly; }));
    EXPECT_EQ(second.status().message, "History is read-only: another Telvix is recording it.");
    second.record(now(99));  // dropped: the first one records
    for (int i = 0; i < 10; ++i) {
        first->record(now(i));
    }
    ASSERT_TRUE(eventually([&] { return stored("samples") == 10; }));

    // Ending the first recorder frees the file, and the second takes over at one of its retries
    // without being told.
    first.reset();
    ASSERT_TRUE(eventually([&] { return second.status().state == RecorderState::Recording; }));
    second.record(now(100));
    // Ten from the first and one from the second: a kept sample 99 would make it twelve.
    ASSERT_TRUE(eventually([&] { return stored("samples") == 11; }));
    auto reader = Reader::open(file());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->database().queryText("PRAGMA integrity_check"), "ok");
    std::lock_guard lock(seenMutex);
    // At least two, as the test does not fix how often a status is reported; the first and last
    // are what matter.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().state, RecorderState::ReadOnly);
    EXPECT_EQ(seen.back().state, RecorderState::Recording);
}

// The file removed (with its log, index and lock) or replaced under a running recorder: the
// next batch notices, says so, and goes on in the file now at the path.
TEST_F(RecorderTest, AFileDeletedOrReplacedWhileRecordingIsNoticedAndWrittenAnew) {
    // The empty suffix stands for the history file itself.
    const auto deleteAll = [](const fs::path& file) {
        for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
            fs::remove(file.string() + suffix);
        }
    };
    // As a backup put back: another history, closed, moved over the path.
    const auto replace = [&](const fs::path& file) {
        const fs::path other = dir() / "backup" / "history.sqlite";
        {
            auto opened = openForWriting(other, system_clock::now());
            ASSERT_TRUE(opened);
            // Declared after `opened`, the writer is destroyed first, so the database closes while
            // its lock is still held. Closing the last connection moves the log into the main
            // file, which can then be moved alone.
            auto writer = Writer::start(std::move(opened->db), common::Timestamp::now());
            ASSERT_TRUE(writer);
            ASSERT_TRUE(writer->write(std::vector{now(9)}, {}));
        }
        // A log left from the old history must not lie beside the new file, where SQLite could
        // take it for that file's own.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::remove(file.string() + suffix);
        }
        fs::rename(other, file);
    };
    // The same with its last writes still in its log, beside it.
    const auto replaceWithLog = [&](const fs::path& file) {
        const fs::path other = dir() / "backup" / "history.sqlite";
        {
            auto opened = openForWriting(other, system_clock::now());
            ASSERT_TRUE(opened);
            auto writer = Writer::start(std::move(opened->db), common::Timestamp::now());
            ASSERT_TRUE(writer);
            ASSERT_TRUE(writer->write(std::vector{now(9)}, {}));
            sqlite3* db = writer->database().handle();
            // SQLite normally copies the log into the database and deletes it when the last
            // connection closes. This setting stops the copying, and the one below keeps the log
            // file, so sample 9 is still in the log after closing.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            int keepLog = 1;
            sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::remove(file.string() + suffix);
        }
        // The log is moved first, so the new file never stands at the path without it; opened
        // alone, it would lack sample 9.
        fs::rename(other.string() + "-wal", file.string() + "-wal");
        fs::rename(other, file);
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::int64_t samplesAfter;  // the one recorded after the change, and any kept
    } cases[] = {{"deleted", deleteAll, 1},
                 {"replaced", replace, 2},
                 {"replaced, with its log", replaceWithLog, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, free of the files the previous case left.
        fs::remove_all(dir());
        fs::create_directory(dir());
        std::mutex noticesMutex;
        std::vector<std::string> notices;
        RecorderOptions opts = options(file(), 50ms);
        opts.onNotice = [&](const std::string& notice) {
            std::lock_guard lock(noticesMutex);
            notices.push_back(notice);
        };
        Recorder recorder(opts);
        recorder.record(now(1));
        // Waiting for the first sample makes sure the recorder has the old file open before it is
        // changed.
        ASSERT_TRUE(eventually([&] { return stored("samples") == 1; }));
        c.change(file());
        recorder.record(now(2));
        // After a deletion the new file holds just sample 2; a replacement brings sample 9 along,
        // which makes two. In the last case the two also prove that the moved log was read.
        ASSERT_TRUE(eventually([&] { return stored("samples") == c.samplesAfter; }));
        EXPECT_EQ(recorder.status().state, RecorderState::Recording);
        std::lock_guard lock(noticesMutex);
        // One change gives one notice, however many batches follow.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(
            notices[0].starts_with("The history file was deleted or replaced while "
                                   "recording; recording goes on in "))
            << notices[0];
    }
}

// Retention goes by the time the boot clock saw pass: rows stamped 40 days before the wall
// clock (it was set forward since) are not deleted, and the jump is logged; 25 hours that do
// pass age the first samples out.
TEST_F(RecorderTest, RetentionCountsOnlyTheTimeThatPassed) {
    // Stands in for the boot clock, so the test decides how much time has passed. It is atomic
    // because the recorder may read it from its own thread.
    std::atomic<std::int64_t> bootSeconds{0};
    std::mutex logMutex;
    std::vector<std::string> log;
    RecorderOptions opts = options(file(), 20ms);
    // With pruning due almost constantly, rows that were wrongly seen as old would soon be gone.
    opts.prunePeriod = 1ms;
    opts.bootClock = [&] { return nanoseconds(seconds(bootSeconds.load())); };
    opts.onLog = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    Recorder recorder(opts);
    // A whole minute as the start makes the minute counts below exact, whatever the second at
    // which the test runs.
    const auto realNow = floor<minutes>(system_clock::now());
    const auto before = realNow - days(40);
    std::int64_t recorded = 0;
    system_clock::time_point next;
    // One sample a second of the boot clock from `from` on, then one more once they are
    // stored: the batch that stored them has been pruned.
    const auto recordFrom = [&](system_clock::time_point from, int count) {
        next = from;
        // The loop runs to count inclusive, so it records count + 1 samples: 181 in the first call
        // and 61 in the second, 242 together.
        for (int i = 0; i <= count; ++i) {
            if (i == count && !eventually([&] { return stored("samples") == recorded; })) {
                return false;
            }
            recorder.record(SampleRow{.TS = common::Timestamp{next, 0s}, .values = {1.0}});
            next += 1s;
            ++bootSeconds;
            ++recorded;
        }
        return eventually([&] { return stored("samples") == recorded; });
    };
    recorder.record(snapshot::Snapshot{
        .TS = common::Timestamp{before, 0s}, .Profile = nullptr, .ProfileText = {}});
    ASSERT_TRUE(recordFrom(before, 180));
    const auto minutesBefore = stored("minutes");
    // Samples at 0 to 179 s fill three minutes, and the one at 180 s closes the third.
    EXPECT_GE(minutesBefore, 3);

    // The stamps jump by about 40 days while the boot clock moves on by a second per sample, as
    // when the wall clock is set.
    ASSERT_TRUE(recordFrom(realNow, 60));
    EXPECT_EQ(stored("samples"), recorded);
    EXPECT_GT(stored("minutes"), minutesBefore);
    EXPECT_EQ(stored("snapshots"), 1);
    {
        std::lock_guard lock(logMutex);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0],
                  "the clock was set forward by 40 days; the history takes it as a new "
                  "period, not as time passed");
    }

    // Here the boot clock and the stamps advance together by 25 hours, so this is time that passed
    // and not another jump.
    bootSeconds += 25 * 3600;
    recorder.record(SampleRow{.TS = common::Timestamp{next + hours(25), 0s}, .values = {1.0}});
    // `recorded` is still 242, so the count must fall below 92. The minute rows checked next
    // outlive the samples they were made from.
    EXPECT_TRUE(eventually([&] { return stored("samples") < recorded - 150; }));
    EXPECT_GT(stored("minutes"), minutesBefore);
    EXPECT_EQ(stored("snapshots"), 1);  // no snapshot retention set
}

TEST_F(RecorderTest, AnUnwritableFolderPausesRecordingUntilItCanBeWritten) {
    const fs::path blocker = dir() / "state";
    // A plain file in place of the folder also stops root, which permission bits would not.
    std::ofstream(blocker) << "a file where the folder should be";
    Recorder recorder(options(blocker / "history.sqlite", 50ms));
    ASSERT_TRUE(eventually([&] { return recorder.status().state == RecorderState::Paused; }));
    EXPECT_TRUE(recorder.status().message.starts_with("History recording paused: the folder "))
        << recorder.status().message;
    recorder.record(now(1));
    const auto ticket = recorder.record(snap(2));
    // The snapshot is not discarded: the same ticket is waited on again after recovery and then
    // succeeds.
    EXPECT_FALSE(recorder.waitStored(ticket, 20s));  // fails at once, not after the timeout

    fs::remove(blocker);
    fs::create_directory(blocker);
    ASSERT_TRUE(eventually([&] { return recorder.status().state == RecorderState::Recording; }));
    EXPECT_TRUE(recorder.waitStored(ticket, 20s));
    // The history lies in a subfolder here, so stored(), which reads file(), would look in the
    // wrong place.
    auto reader = Reader::open(blocker / "history.sqlite");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->database().queryInt("SELECT COUNT(*) FROM snapshots"), 1);
}

TEST_F(RecorderTest, ADamagedFileIsSetAsideWithOneNotice) {
    // 5000 bytes that are no SQLite database, since the header does not match.
    std::ofstream(file()) << std::string(5000, '#');
    std::mutex mutex;
    std::vector<std::string> notices;
    RecorderOptions o = options(file(), 50ms);
    o.onNotice = [&](const std::string& text) {
        std::lock_guard lock(mutex);
        notices.push_back(text);
    };
    {
        Recorder recorder(o);
        ASSERT_TRUE(
            eventually([&] { return recorder.status().state == RecorderState::Recording; }));
        recorder.record(now(1));
    }
    {
        // The second recorder finds the sound file the first one made, so it must add no notice to
        // the list they share.
        Recorder again(o);
        ASSERT_TRUE(eventually([&] { return again.status().state == RecorderState::Recording; }));
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with(
        "The history file was damaged. It was set aside as history.sqlite.broken-"))
        << notices[0];
    // Sample 1 went into the new file when the first recorder stopped.
    EXPECT_EQ(stored("samples"), 1);
}

// A small file system of its own, so filling it cannot touch the machine's disks.
class FullDiskTest : public RecorderTest {
protected:
    // The base creates the folder first, as it is the mount point. Mounting needs privileges, so
    // the test is skipped where they are missing.
    void SetUp() override {
        RecorderTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        if (::mount("tmpfs", dir().c_str(), "tmpfs", 0, "size=512k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        m_mounted = true;
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, so the flag tells whether there is anything to
        // unmount. It has to happen before the base class removes the folder, because a mount
        // point cannot be deleted; MNT_DETACH works even while files there are open.
        if (m_mounted) {
            ::umount2(dir().c_str(), MNT_DETACH);
        }
        RecorderTest::TearDown();
    }

private:
    bool m_mounted = false;
};

TEST_F(FullDiskTest, RecordingPausesWhenFullAndResumesWithNothingLost) {
    const fs::path filler = dir() / "filler";
    // Takes 200 of the 512 KiB, a reserve the test can free later.
    std::ofstream(filler) << std::string(200 * 1024, 'f');
    Recorder recorder(options(file(), 20ms));
    ASSERT_TRUE(eventually([&] { return recorder.status().state == RecorderState::Recording; }));
    int recorded = 0;
    // The condition itself feeds the disk: each poll hands over 50 more samples, numbered on from
    // the last, until a write fails for lack of space.
    ASSERT_TRUE(eventually([&] {
        for (int i = 0; i < 50; ++i) {
            recorder.record(now(recorded++));
        }
        return recorder.status().state == RecorderState::Paused;
    }));
    EXPECT_EQ(recorder.status().message, "History recording paused: the disk is full.");
    const std::int64_t beforeResume = stored("samples");
    ASSERT_GT(beforeResume, 0);
    const auto ticket = recorder.record(snap(7));
    // While paused, the wait gives up instead of using its 20 seconds.
    EXPECT_FALSE(recorder.waitStored(ticket, 20s));

    fs::remove(filler);
    ASSERT_TRUE(eventually([&] { return recorder.status().state == RecorderState::Recording; }));
    EXPECT_TRUE(recorder.waitStored(ticket, 20s));
    auto reader = Reader::open(file());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->database().queryText("PRAGMA integrity_check"), "ok");
    // Samples stored before the pause are still there, in order, and the waiting ones followed.
    auto s = reader->database().prepare("SELECT cpu_pct FROM samples ORDER BY id");
    ASSERT_TRUE(s);
    // Numbers were handed out from 0 without gaps, so row n must hold n; a lost, repeated or
    // reordered sample breaks the match. Whole numbers of this size are exact in a double.
    double expected = 0;
    while (s->step().value_or(false)) {
        ASSERT_EQ(s->real(0), expected);
        ++expected;
    }
    // More rows than before the pause means that some of the waiting samples were written too.
    EXPECT_GT(expected, static_cast<double>(beforeResume));
}

// A child records a sample every 10 ms and a snapshot every 100 ms, reporting each sample
// handed over and each snapshot once it is stored (when the window would list it). The parent
// kills it with SIGKILL and looks at what the file holds.
TEST_F(RecorderTest, SigkillLosesAtMostTheLastBatch) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Created after the fork, because a child process gets only the thread that called fork.
        // The loop never ends, so the child cannot return into the test framework.
        Recorder recorder(options(file(), 1s));
        for (int i = 0;; ++i) {
            // The sample is handed over before it is reported, so a reported number was surely
            // given to the recorder. dprintf writes straight to the pipe, and a line already sent
            // survives the kill.
            recorder.record(now(i));
            ::dprintf(report[1], "s %d\n", i);
            // Reported only when the wait confirms storage. Such a snapshot also pulls the waiting
            // samples into the file.
            if (i % 10 == 0 && recorder.waitStored(recorder.record(snap(i)), 5s)) {
                ::dprintf(report[1], "p %d\n", i);
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    ::close(report[1]);
    // The parent has closed its own write end above; with that open, reading would never reach the
    // end if the child died early.
    FILE* lines = ::fdopen(report[0], "r");
    std::map<int, steady_clock::time_point> handed;
    std::set<int> shown;
    const auto killAt = steady_clock::now() + 3500ms;
    char kind = 0;
    int n = 0;
    // The space before %c skips the line break left by the previous read.
    while (steady_clock::now() < killAt && std::fscanf(lines, " %c %d", &kind, &n) == 2) {
        if (kind == 's') {
            // Stamped on reading, which is no earlier than the handover, so the age computed later
            // is not overstated.
            handed[n] = steady_clock::now();
        } else {
            shown.insert(n);
        }
    }
    ::kill(child, SIGKILL);
    const auto killed = steady_clock::now();
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(lines);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Without a reported snapshot the check of `shown` below would pass without testing anything.
    ASSERT_FALSE(shown.empty());

    auto reader = Reader::open(file());
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->database().queryText("PRAGMA integrity_check"), "ok");
    std::vector<int> samples;
    auto s = reader->database().prepare("SELECT cpu_pct FROM samples ORDER BY id");
    while (s->step().value_or(false)) {
        samples.push_back(static_cast<int>(s->real(0)));
    }
    // Sample i must stand at row i, so what is missing can only be at the end. That also lets the
    // next check compare a number with the count of rows.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], static_cast<int>(i)) << "the stored samples have a gap";
    }
    // Whatever was handed over more than one batch (plus a second for a busy machine) before
    // the kill is stored.
    for (const auto& [i, when] : handed) {
        if (killed - when > 2s) {
            EXPECT_LT(i, static_cast<int>(samples.size())) << "sample " << i << " was lost";
        }
    }
    std::set<int> snapshots;
    auto p = reader->database().prepare("SELECT cpu_pct FROM snapshots");
    while (p->step().value_or(false)) {
        snapshots.insert(static_cast<int>(p->real(0)));
    }
    // Checked one way only: a snapshot may be stored and the child killed before it could report
    // it.
    for (const int i : shown) {
        EXPECT_TRUE(snapshots.contains(i)) << "snapshot " << i << " was shown but lost";
    }
    // The next run starts on the same file.
    Recorder again(options(file(), 50ms));
    ASSERT_TRUE(eventually([&] { return again.status().state == RecorderState::Recording; }));
}

}  // namespace
}  // namespace telvix::history
