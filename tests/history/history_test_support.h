/*
 * Gives each history test a private temporary folder and helpers that open the history file in it
 * for writing or reading. The fixture creates the folder before the test and removes it
 * afterwards, and a fixed minute serves as the base for time stamps. Opening a writer leaves its
 * lock with the fixture, so the lock outlives the writer until it is released or replaced.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "history/history_file.h"
#include "history/reader.h"
#include "history/sample_row.h"
#include "history/writer.h"

namespace telvix::history::testing {

using namespace std::chrono;

// 2026-03-05 07:08:00 UTC, a minute boundary.
inline constexpr sys_time<nanoseconds> kMinute0{sys_days{year{2026} / 3 / 5} + hours(7) +
                                                minutes(8)};

inline common::Timestamp utc(sys_time<nanoseconds> t) {
    return {time_point_cast<system_clock::duration>(t), seconds(0)};
}

inline SampleRow sample(sys_time<nanoseconds> t, std::optional<double> cpu,
                        std::optional<double> ram = std::nullopt) {
    SampleRow row{.TS = utc(t), .values = {}};
    row[Value::Cpu] = cpu;
    row[Value::Ram] = ram;
    return row;
}

// A folder of its own for every test, removed afterwards.
class HistoryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and the path is
        // copied to m_dir after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "telvix-history-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path file() const { return m_dir / "history.sqlite"; }

    Writer openWriter() {
        auto opened = openForWriting(file(), system_clock::now());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        // Left in `opened`, the lock would go at the return, while the writer is still in use.
        m_lock = std::move(opened->lock);
        auto writer = Writer::start(std::move(opened->db), utc(kMinute0));
        EXPECT_TRUE(writer) << (writer ? "" : writer.error().message);
        return std::move(*writer);
    }

    Reader openReader() {
        auto reader = Reader::open(file());
        EXPECT_TRUE(reader) << (reader ? "" : reader.error().message);
        return std::move(*reader);
    }

    // Each call opens a fresh reader, so it counts what is committed by then. A failed query gives
    // -1, which no row count can equal.
    std::int64_t count(const char* sql) {
        auto n = openReader().database().queryInt(sql);
        EXPECT_TRUE(n);
        return n.value_or(-1);
    }

    // Drops the writer's lock so another writer in this process may open the file.
    void releaseLock() { m_lock = FileLock(); }

private:
    std::filesystem::path m_dir;
    FileLock m_lock;
};

}  // namespace telvix::history::testing
