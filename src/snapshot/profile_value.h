#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace telvix::snapshot {

struct ProfileValue;

// String keys in ascending byte order, as every writer needs them.
using ProfileMap = std::map<std::string, ProfileValue, std::less<>>;
using ProfileList = std::vector<std::string>;

// One value of the structured profile: a string, a list of strings or a nested map.
struct ProfileValue {
    std::variant<std::string, ProfileList, ProfileMap> value;
};

}  // namespace telvix::snapshot
