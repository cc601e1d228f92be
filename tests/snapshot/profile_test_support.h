/*
 * Lets tests compare and print profile maps, and build expected ones briefly from strings, lists
 * and nested maps.
 */
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "snapshot/profile_value.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {

// Comparing nested maps comes back to this operator for their values.
inline bool operator==(const ProfileValue& a, const ProfileValue& b) {
    return a.value == b.value;
}

// Failures show the map as compact JSON.
inline void PrintTo(const ProfileMap& map, std::ostream* os) {
    *os << mustJSON(&map);
}

inline ProfileValue text(std::string s) {
    return {std::move(s)};
}
inline ProfileValue lines(ProfileList items) {
    return {std::move(items)};
}
inline ProfileValue entries(ProfileMap map) {
    return {std::move(map)};
}

}  // namespace telvix::snapshot
