#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "snapshot/profile_value.h"

namespace telvix::history {

// The map in a compact binary form that reads back exactly, whatever bytes its strings hold:
// stored snapshots export the very map they were captured with, even if the profile parser
// changes in a later version.
std::string encodeProfile(const snapshot::ProfileMap& map);
// Empty when the bytes are not an encoded map.
std::optional<snapshot::ProfileMap> decodeProfile(std::string_view bytes);

// 64-bit FNV-1a: stable across builds and machines, so it can name stored bytes. Equal hashes
// are confirmed by comparing the bytes.
std::uint64_t contentHash(std::string_view bytes);

}  // namespace telvix::history
