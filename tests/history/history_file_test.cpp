/*
 * Tests where the history file lives and what opening it for writing does with a file that is
 * missing, old, damaged, too new, or already held by a writer. Most tests build a file through a
 * real Writer, alter it with SQL or raw bytes, and open it again. A file has one writer at a time,
 * so a test calls releaseLock() before it opens the same file for writing anew. Results are read
 * back through the opened database, a Reader or the count() helper.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <vector>

#include "history/schema.h"
#include "history_test_support.h"
#include "monitor/registry.h"

namespace telvix::history {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A null pointer stands for a variable that is not set, as opposed to one set to an empty string.
// The name becomes part of the test's name, where gtest accepts letters, digits and underscores.
struct PathCase {
    const char* name;
    const char* xdgStateHome;
    const char* home;
    const char* expected;
};

class HistoryPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HistoryPathTest, FollowsTheStateFolderRules) {
    const PathCase& c = GetParam();
    EXPECT_EQ(historyFileFor(c.xdgStateHome, c.home), fs::path(c.expected));
}

// The state folder counts only as an absolute path; unset, empty and relative ones fall back to
// .local/state under home. With neither variable the path is empty.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryPathTest,
                         ::testing::Values(PathCase{"state_home", "/s", "/home/u",
                                                    "/s/telvix/history.sqlite"},
                                           PathCase{"unset", nullptr, "/home/u",
                                                    "/home/u/.local/state/telvix/history.sqlite"},
                                           PathCase{"empty", "", "/home/u",
                                                    "/home/u/.local/state/telvix/history.sqlite"},
                                           PathCase{"relative_is_ignored", "state", "/home/u",
                                                    "/home/u/.local/state/telvix/history.sqlite"},
                                           PathCase{"nothing", nullptr, nullptr, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Adds to the shared folder fixture the means to plant bad files and to find those set aside.
class HistoryFileTest : public HistoryFolderTest {
protected:
    // Replaces what the file held. The stream is a temporary, so the bytes are flushed and the
    // file closed when the statement ends.
    void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Names of the databases set aside, without their -wal companions, so that one break counts
    // once. Sorted because a folder is listed in no fixed order.
    std::vector<fs::path> brokenFiles() {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("history.sqlite.broken-") && !name.ends_with("-wal")) {
                out.push_back(entry.path().filename());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A real history whose table pages are then overwritten, header left intact.
    void writeDamagedHistory() {
        {
            // The inner block ends the writer before the file is overwritten beneath it.
            Writer writer = openWriter();
            std::vector<SampleRow> samples;
            for (int i = 0; i < 2000; ++i) {
                samples.push_back(sample(kMinute0 + seconds(i), i, i));
            }
            ASSERT_TRUE(writer.write(samples, {}));
            releaseLock();
        }
        // Opening for both reading and writing keeps the content; output alone would truncate the
        // file.
        std::fstream f(file(), std::ios::in | std::ios::out | std::ios::binary);
        // The first 12288 bytes stay, header included, and the next 32768 are overwritten. The
        // file still looks like a database until its pages are read.
        f.seekp(3 * 4096);
        const std::string garbage(8 * 4096, '\x5a');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
};

TEST_F(HistoryFileTest, ANewFileIsCreatedWithTheCurrentSchema) {
    // Two levels of folders are missing, and opening has to create them.
    auto opened =
        openForWriting(dir() / "deeper" / "still" / "history.sqlite", system_clock::now());
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_FALSE(opened->movedAside);
    EXPECT_EQ(opened->db.queryInt("PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(opened->db.queryText("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(opened->db.queryInt("PRAGMA auto_vacuum"), 2);  // incremental
}

// The check at opening reads every page; a month of history must not stay in the heap after it.
TEST_F(HistoryFileTest, CheckingALargeFileKeepsFewOfItsPagesInMemory) {
    {
        Writer writer = openWriter();
        std::vector<SampleRow> samples;
        for (int i = 0; i < 100000; ++i) {
            samples.push_back(sample(kMinute0 + seconds(i), i % 100, i));
        }
        ASSERT_TRUE(writer.write(samples, {}));
        // Moves the log into the main file, so that the size checked below covers the samples.
        ASSERT_TRUE(writer.database().exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        releaseLock();
    }
    // Guards the test itself: the file must be over 4 MiB, eight times the limit on the cache, or
    // a small cache would prove nothing.
    ASSERT_GT(fs::file_size(file()), 4u << 20);
    auto opened = openForWriting(file(), system_clock::now());
    ASSERT_TRUE(opened) << opened.error().message;
    int used = 0;
    int highest = 0;
    // Asks SQLite how many bytes this connection's page cache holds now that opening has finished.
    ASSERT_EQ(
        sqlite3_db_status(opened->db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0),
        SQLITE_OK);
    EXPECT_LE(used, 512 * 1024);
}

// A file of the first layout, with a sample and a minute, reads on after the columns of later
// metrics and the later tables are added: its rows keep their values and lack the new ones.
TEST_F(HistoryFileTest, AFileOfTheFirstLayoutGainsTheLaterColumnsAndKeepsItsRows) {
    {
        // There is no stored old file: one is made by writing with the current schema and then
        // taking away what later layouts added.
        Writer writer = openWriter();
        ASSERT_TRUE(writer.write(
            std::vector{sample(kMinute0 + 1s, 10, 20), sample(kMinute0 + 61s, 30, 40)}, {}));
        sql::Database& db = writer.database();
        // The columns to drop come from the metric definitions, so a metric added with a later
        // layout number is covered without a change here.
        for (const Value v : monitor::kRecorded) {
            if (monitor::defOf(v).sinceLayout > 1) {
                const std::string drop =
                    "ALTER TABLE samples DROP COLUMN " + std::string(monitor::defOf(v).key);
                ASSERT_TRUE(db.exec(drop.c_str()));
            }
        }
        ASSERT_TRUE(db.exec("DROP TABLE alerts"));
        ASSERT_TRUE(db.exec("DROP TABLE top_processes; DROP TABLE top_commands"));
        // The file must state the old layout, since this number is what tells the next opening
        // which steps are due.
        ASSERT_TRUE(db.exec("PRAGMA user_version = 1"));
    }
    releaseLock();
    {
        Writer writer = openWriter();
        EXPECT_EQ(writer.database().queryInt("PRAGMA user_version"), kSchemaVersion);
        EXPECT_EQ(writer.database().queryInt("SELECT COUNT(*) FROM top_processes"), 0);
        // A third row that uses a column from a later layout, to show that the upgraded table
        // takes new values beside the old rows.
        SampleRow row = sample(kMinute0 + 121s, 50, 60);
        row[Value::IoSomeStall] = 0.25;
        ASSERT_TRUE(writer.write(std::vector{row}, {},
                                 std::vector{AlertRow{.TS = utc(kMinute0 + 121s),
                                                      .rule = "cpuBusy",
                                                      .value = 95,
                                                      .threshold = 90,
                                                      .subject = ""}}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM alerts"), 1);
    // The two rows from before the upgrade hold NULL, not 0, for the metric they never measured.
    EXPECT_EQ(count("SELECT COUNT(*) FROM samples WHERE io_some_stall_sps IS NULL"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM samples WHERE io_some_stall_sps = 0.25 AND cpu_pct = 50"),
              1);
    Reader reader = openReader();
    // The start of the minute in the system clock's own duration, the type used for the bounds of
    // the series.
    const auto from = time_point_cast<system_clock::duration>(kMinute0);
    const auto points = reader.series(from, from + 180s, minutes(1));
    ASSERT_TRUE(points);
    ASSERT_GE(points->size(), 2u);
    EXPECT_EQ((*points)[0][Value::Cpu]->avg, 10);
    // A metric without values in that minute is absent from the point, while the old CPU value of
    // 10 still reads back.
    EXPECT_FALSE((*points)[0][Value::IoSomeStall]);
}

TEST_F(HistoryFileTest, DamagedFilesAreSetAsideAndANewOneStarted) {
    const auto at = time_point_cast<system_clock::duration>(kMinute0);
    // The same moment is passed to openForWriting(), so the start of the new name can be
    // predicted.
    const std::string stamp =
        "history.sqlite.broken-" + common::Timestamp::local(at).fileNameForm();
    struct Damage {
        const char* name;
        std::function<void()> make;
    };
    // Three depths of damage: no SQLite header, a first line that merely resembles one, and a true
    // header over ruined pages, which shows up only when the pages are read.
    const std::vector<Damage> damages{
        {"not_a_database", [&] { writeFile(file(), std::string(10000, 'x')); }},
        {"text_file", [&] { writeFile(file(), "SQLite format 3\nbut not really\n"); }},
        {"pages_overwritten", [&] { writeDamagedHistory(); }},
    };
    std::vector<fs::path> expected;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // From the second round on, the usable history left by the round before is what gets
        // damaged. Its writer went out of scope with that round.
        d.make();
        // A leftover log next to the damaged file. The checks below show that the new database
        // starts empty and intact in spite of it.
        writeFile(fs::path(file().string() + "-wal"), "stale log");
        auto opened = openForWriting(file(), at);
        ASSERT_TRUE(opened) << opened.error().message;
        ASSERT_TRUE(opened->movedAside);
        expected.push_back(opened->movedAside->filename());
        EXPECT_TRUE(expected.back().string().starts_with(stamp)) << expected.back();
        // Files set aside earlier must still be there, so the number grows by one per round.
        EXPECT_EQ(brokenFiles().size(), expected.size());
        EXPECT_EQ(opened->db.queryText("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(opened->db.queryInt("SELECT COUNT(*) FROM samples"), 0);
        // The new file is usable.
        auto writer = Writer::start(std::move(opened->db), utc(kMinute0));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(std::vector{sample(kMinute0, 1)}, {}));
    }
    // Three breaks within one second get three names.
    std::sort(expected.begin(), expected.end());
    // unique() compares neighbours, which is why the names are sorted first; it returns the end
    // when there are no duplicates.
    EXPECT_EQ(std::unique(expected.begin(), expected.end()), expected.end());
}

TEST_F(HistoryFileTest, AFileFromANewerReleaseIsLeftAlone) {
    {
        Writer writer = openWriter();
        ASSERT_TRUE(writer.write(std::vector{sample(kMinute0, 1)}, {}));
        // A layout number far above the current one stands in for a newer release.
        ASSERT_TRUE(writer.database().exec("PRAGMA user_version = 99"));
        releaseLock();
    }
    auto opened = openForWriting(file(), system_clock::now());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, OpenFailure::Kind::NewerFormat);
    // Unlike a damaged file, this one must keep its name and its row: being unreadable to this
    // release is no reason to start afresh.
    EXPECT_TRUE(brokenFiles().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM samples"), 1);
}

TEST_F(HistoryFileTest, OneWriterAtATimeWhileReadersGoOn) {
    Writer writer = openWriter();
    ASSERT_TRUE(writer.write(std::vector{sample(kMinute0, 1)}, {}));
    // Tried while the first writer holds the lock. The refusal must say so, and the count after it
    // shows that reading still works.
    auto second = openForWriting(file(), system_clock::now());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, OpenFailure::Kind::HeldElsewhere);
    EXPECT_EQ(count("SELECT COUNT(*) FROM samples"), 1);
    releaseLock();
    // Succeeds with the first Writer object still in scope, so it is the lock that decides and not
    // the object's lifetime.
    EXPECT_TRUE(openForWriting(file(), system_clock::now()));
}

TEST_F(HistoryFileTest, AFolderThatCannotBeMadeIsRefused) {
    // A plain file in the folder's place makes creation fail whatever rights the test runs with.
    writeFile(dir() / "blocker", "a file where the folder should be");
    auto opened = openForWriting(dir() / "blocker" / "history.sqlite", system_clock::now());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, OpenFailure::Kind::Refused);
    EXPECT_NE(opened.error().message.find("cannot be created"), std::string::npos);
}

}  // namespace
}  // namespace telvix::history
