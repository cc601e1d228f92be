#pragma once

#include <chrono>
#include <optional>

#include "common/error.h"
#include "history/reader.h"
#include "snapshot/byte_sink.h"

namespace telvix::history {

enum class Resolution { PerSample, PerMinute };

// Writes the samples (or per-minute rows) whose time lies in [from, to) as CSV, in the order
// they were recorded: a header, then one line per row ending in a line feed. The first column
// is the time in RFC 3339 in the zone it was recorded in (milliseconds for samples, whole
// minutes for minute rows); then one column per value (per minute: its average, minimum and
// maximum); a missing reading is an empty field. Numbers use a full stop whatever the locale.
// Streams in 64 KiB pieces; the error says whether the database or the sink failed.
std::optional<common::Error> writeSamplesCSV(Reader& reader, snapshot::ByteSink& out,
                                             std::chrono::system_clock::time_point from,
                                             std::chrono::system_clock::time_point to,
                                             Resolution resolution);

}  // namespace telvix::history
