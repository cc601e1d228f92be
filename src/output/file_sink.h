#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "common/error.h"
#include "common/unique_fd.h"
#include "snapshot/byte_sink.h"

namespace telvix::output {

using DocumentWriter = std::function<std::optional<common::Error>(snapshot::ByteSink&)>;

struct SaveControl {
    // A stop before the document is complete cancels the save: nothing is left behind.
    std::stop_token stop;
    // Called with the number of bytes written so far, on the saving thread.
    std::function<void(std::uint64_t)> progress;
    // Refuses whatever is not a regular file, devices included, for a file only this program
    // should ever have written.
    bool regularFileOnly = false;
};

// Writes one document to path (file-system bytes). A new file, or one whose replacement would
// be the same file, is written to a temporary file in the same folder that then takes its
// place. An existing file with other links, another owner or another group is overwritten in
// place once the temporary file holds the whole document, so it keeps its links, owner and
// group; so is a writable file in a folder that takes no temporary file, the document then
// completed in the system's temporary folder first. A failure or a stop leaves an existing
// file as it was and no partial file behind;
// only an I/O error during the overwrite in place can leave that file incomplete, as its
// message then says.
// Devices and pipes already open in this process are written into; named pipes and sockets
// are refused without being opened, and no open waits for another program. Returns the cause
// of a failure, in the system's words where the system refused. Blocks for the whole save: run it
// off the GUI thread.
std::optional<common::Error> saveDocument(const std::string& path, const DocumentWriter& write,
                                          const SaveControl& control);

// Creates path as a new file for reading and writing, with the umask applied. Whatever is
// already there, a file or a link even to nowhere, is left alone: the open fails with EEXIST.
// Any thread.
common::UniqueFd createNewFile(const std::string& path);

// Ignores SIGPIPE for the whole process, so a pipe whose reader went away is a write error
// the export reports instead of the end of the program.
void ignoreBrokenPipes();

}  // namespace telvix::output
