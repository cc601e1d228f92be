#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/timestamp.h"
#include "snapshot/byte_sink.h"
#include "snapshot/snapshot.h"

namespace telvix::snapshot {

// Each writer returns the error that stopped it (a number that cannot be encoded, or a sink
// that refused bytes); none on success. CSV reaches the sink in 4096-byte writes, JSON and HTML
// in writes of at most 1 MiB, so memory does not grow with the document; the JSON document
// writes nothing at all when it cannot be encoded.
std::optional<common::Error> writeSnapshotsJSON(ByteSink& out, std::span<const Snapshot> snaps);
std::optional<common::Error> writeSnapshotsCSV(ByteSink& out, std::span<const Snapshot> snaps);
std::optional<common::Error> writeSnapshotsHTML(ByteSink& out, std::span<const Snapshot> snaps,
                                                std::string_view profileText,
                                                const common::Timestamp& generatedAt);
std::optional<common::Error> writeBulkHTML(ByteSink& out, std::span<const Snapshot> snaps,
                                           const common::Timestamp& exportedAt);

std::string htmlEscape(std::string_view text);
// Compact JSON of the map ("null" for none), "{}" when it cannot be encoded.
std::string mustJSON(const ProfileMap* profile);
std::string flatten(std::string_view text);

}  // namespace telvix::snapshot
