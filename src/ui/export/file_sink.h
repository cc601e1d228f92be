#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "common/error.h"
#include "snapshot/byte_sink.h"

namespace telvix::ui {

using DocumentWriter = std::function<std::optional<common::Error>(snapshot::ByteSink&)>;

// Writes one document to path through a temporary file in the same folder, which replaces the
// file at path only once the whole document is written: a failure leaves an existing file as
// it was and no partial file behind. When no temporary file may be made beside it, an existing
// writable file is written in place instead, and a failure then leaves what was written. A new
// file gets read-write for everybody less the umask; a replaced file keeps its permissions.
// Returns the cause of a failure. GUI thread.
std::optional<QString> saveDocument(const QString& path, const DocumentWriter& write);

}  // namespace telvix::ui
