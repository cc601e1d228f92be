#pragma once

#include <chrono>
#include <cstdint>

#include "common/timestamp.h"
#include "history/sqlite.h"

namespace telvix::history {

// Instants are stored as nanoseconds since the epoch beside the zone offset in seconds.
inline std::int64_t toNs(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

inline std::chrono::system_clock::time_point fromNs(std::int64_t ns) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(ns)));
}

// The time stamp stored in column `at` (nanoseconds) and `at + 1` (offset).
inline common::Timestamp timestampAt(const sql::Statement& s, int at) {
    return {fromNs(s.int64(at)), std::chrono::seconds(s.int64(at + 1))};
}

// The day the stamp falls on in its own zone, as days since 1970-01-01.
inline std::int64_t localDay(const common::Timestamp& ts) {
    return std::chrono::floor<std::chrono::days>(ts.time + ts.offset).time_since_epoch().count();
}

}  // namespace telvix::history
