#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/timestamp.h"
#include "ui/tabs/tab.h"

namespace telvix::ui {

struct WindowContext;

// Past this many UTF-8 bytes the log drops its oldest text down to kSchedLogKeep bytes.
inline constexpr std::size_t kSchedLogLimit = 60000;
inline constexpr std::size_t kSchedLogKeep = 32000;

// The Logging tab. Makes the logging engine, starts the event pump and wires Start Logging
// and Stop Logging. Its log shows every line given to SharedSettings::appendToLog, first
// cutting the oldest text when the log has grown too long. GUI thread, once.
Tab loggingTab(WindowContext& ctx);

// "[hh:mm:ss] text" with its line break, as the log shows its lines.
std::string logLine(const common::Timestamp& when, std::string_view text);

}  // namespace telvix::ui
