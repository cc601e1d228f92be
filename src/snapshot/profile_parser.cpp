#include "snapshot/profile_parser.h"

#include <array>
#include <string>
#include <utility>

#include "common/text.h"

namespace telvix::snapshot {
namespace {

enum Category { kGeneral, kCpu, kMemory, kDisk, kNetwork, kSecurity, kCategoryCount };

constexpr std::array<const char*, kCategoryCount> kCategoryNames = {
    "general", "cpu", "memory", "disk", "network", "security"};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The category and the key stored under it. The tests read the lower-cased key; the stored
// key keeps its case. Nothing outside ASCII lower-cases to "cpu ", so the original key's first
// four characters are its first four bytes.
std::pair<Category, std::string_view> classify(std::string_view key) {
    const std::string lower = common::toLowerSimple(key);
    if (lower.starts_with("cpu ")) {
        return {kCpu, common::trimSpace(key.substr(4))};
    }
    if (contains(lower, "ram") || contains(lower, "memory")) {
        return {kMemory, key};
    }
    if (lower.starts_with("disk")) {
        return {kDisk, key};
    }
    if (lower.starts_with("net") || contains(lower, "network")) {
        return {kNetwork, key};
    }
    if (contains(lower, "port") || contains(lower, "firewall") || contains(lower, "service")) {
        return {kSecurity, key};
    }
    return {kGeneral, key};
}

}  // namespace

ProfileMap parseProfileText(std::string_view s, bool includeRaw) {
    ProfileList rawLines;
    std::array<ProfileMap, kCategoryCount> categories;

    // The CR of a CR LF pair ends its line as white space, so trimming the line drops it and
    // the text needs no separate pass.
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string_view::npos) {
            end = s.size();
        }
        const std::string_view line = common::trimSpace(s.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            rawLines.emplace_back(line);
            continue;
        }
        const auto [category, key] = classify(common::trimSpace(line.substr(0, colon)));
        const std::string_view value = common::trimSpace(line.substr(colon + 1));
        categories[category].insert_or_assign(std::string(key), ProfileValue{std::string(value)});
    }

    ProfileMap result;
    result.emplace("raw_lines", ProfileValue{std::move(rawLines)});
    if (includeRaw) {
        result.emplace("raw", ProfileValue{std::string(s)});
    }
    for (int c = 0; c < kCategoryCount; ++c) {
        if (!categories[c].empty()) {
            result.emplace(kCategoryNames[c], ProfileValue{std::move(categories[c])});
        }
    }
    return result;
}

}  // namespace telvix::snapshot
