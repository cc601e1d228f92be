#pragma once

#include <string_view>

#include "snapshot/profile_value.h"

namespace telvix::snapshot {

// Sorts "key: value" lines of a profile text into the categories general, cpu, memory, disk,
// network and security; lines without a colon go to "raw_lines". Never fails; any thread.
ProfileMap parseProfileText(std::string_view s, bool includeRaw);

}  // namespace telvix::snapshot
