#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "history/top_minute.h"

// `telvix history top`: the stored top processes of a minute, or summed over a range.
namespace telvix::history {

enum class TopFormat { Text, Csv, Json };

struct TopQuery {
    std::optional<std::chrono::system_clock::time_point> at;  // none: the last complete minute
    std::optional<std::chrono::seconds> range;  // over the range before now, instead of at
    TopBy by = TopBy::Cpu;
    TopFormat format = TopFormat::Text;
};

// "HH:MM" (today, or yesterday when that is still to come), "YYYY-MM-DD HH:MM", both in the
// local zone, or RFC 3339 ("2026-03-05T07:08:00Z", "...+01:00", a fraction allowed). None when
// the text is none of these.
std::optional<std::chrono::system_clock::time_point> parseTopTime(
    std::string_view text, std::chrono::system_clock::time_point now);

// "90s", "15m", "1h", "2d"; none for anything else.
std::optional<std::chrono::seconds> parseTopRange(std::string_view text);

struct TopOutcome {
    int exitCode = 0;
    std::string out;    // for standard output
    std::string error;  // one line for standard error when it failed
};

TopOutcome topCommand(const std::filesystem::path& file, const TopQuery& query,
                      std::chrono::system_clock::time_point now);

}  // namespace telvix::history
