#pragma once

#include <cstddef>
#include <string_view>

#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// Past this many UTF-8 bytes the log drops its oldest text down to kSchedLogKeep bytes.
inline constexpr std::size_t kSchedLogLimit = 60000;
inline constexpr std::size_t kSchedLogKeep = 32000;

// The Logging tab. Makes the logging engine, starts the event pump and wires Start Logging
// and Stop Logging. GUI thread, once.
Tab loggingTab(WindowContext& ctx);

// Appends one line (with its own line break) to schedLog, first cutting the oldest text when
// the log has grown too long. GUI thread.
void appendSchedLog(WindowContext& ctx, std::string_view line);

}  // namespace telvix::ui
