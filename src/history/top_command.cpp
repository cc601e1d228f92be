/*
 * Answers a query for the busiest processes from the recorded history. parseTopTime and
 * parseTopRange turn typed text into an instant or a length; topCommand takes a query, settles the
 * window it covers, reads the minutes in it, sums and ranks them by process and renders text, CSV
 * or JSON. A range wins over an instant, and with neither the newest recorded minute is used. A
 * failure comes back as status 1 with a message and no output, a result as status 0 with output
 * and no message.
 */
#include "history/top_command.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "history/reader.h"
#include "snapshot/csv_field.h"
#include "snapshot/json_encoding.h"

namespace telvix::history {
namespace {

using namespace std::chrono;

// Reads exactly length characters as a decimal number; "5:" gives nothing. from_chars accepts a
// leading minus but no plus or space, so callers check the range themselves: "-5" gives -5, which
// validClock refuses.
std::optional<int> number(std::string_view text, std::size_t at, std::size_t length) {
    if (at + length > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    const char* begin = text.data() + at;
    const auto [end, ec] = std::from_chars(begin, begin + length, value);
    if (ec != std::errc{} || end != begin + length) {
        return std::nullopt;
    }
    return value;
}

// Second 60 passes so that a leap second can be read; once added up it lands in the next minute,
// 23:59:60 becoming 00:00:00 of the following day.
bool validClock(int hour, int minute, int second = 0) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61;
}

// The instant the local zone names so; mktime settles the zone's offset on that day.
std::optional<system_clock::time_point> localTime(int year, int month, int day, int hour,
                                                  int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    const std::time_t t = std::mktime(&parts);
    // mktime returns -1 on failure but rolls impossible dates over instead of refusing them: 30
    // February comes back as a day in March. A changed day or month therefore marks a date that
    // does not exist.
    if (t == -1 || parts.tm_mday != day || parts.tm_mon != month - 1) {
        return std::nullopt;
    }
    return system_clock::from_time_t(t);
}

std::optional<system_clock::time_point> parseRfc3339(std::string_view text) {
    const auto y = number(text, 0, 4);
    const auto mo = number(text, 5, 2);
    const auto d = number(text, 8, 2);
    const auto h = number(text, 11, 2);
    const auto mi = number(text, 14, 2);
    const auto s = number(text, 17, 2);
    // The seconds end at character 19, so the !s test stops a shorter text before the indexing
    // that follows.
    if (!y || !mo || !d || !h || !mi || !s || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
        text[16] != ':' || !validClock(*h, *mi, *s)) {
        return std::nullopt;
    }
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // Catches what the digits alone cannot, such as month 13 or 29 February outside a leap year.
    if (!date.ok()) {
        return std::nullopt;
    }
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        // The first digit is worth 100,000,000 ns and each later one a tenth of the one before:
        // .25 gives 200,000,000 + 50,000,000 ns. After nine digits scale is 0, so further digits
        // are read but add nothing.
        std::int64_t scale = 100'000'000;
        ++at;
        const std::size_t digits = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
        }
        // A full stop must be followed by at least one digit.
        if (at == digits) {
            return std::nullopt;
        }
    }
    const std::string_view zone = text.substr(at);
    seconds offset{0};
    // Z leaves the offset at zero. The zone is required, and as it is the whole rest of the text,
    // anything trailing it is refused too.
    if (zone == "Z" || zone == "z") {
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto oh = number(zone, 1, 2);
        const auto om = number(zone, 4, 2);
        if (!oh || !om || !validClock(*oh, *om)) {
            return std::nullopt;
        }
        offset = hours(*oh) + minutes(*om);
        if (zone[0] == '-') {
            offset = -offset;
        }
    } else {
        return std::nullopt;
    }
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 12:00+02:00 is
    // 10:00 UTC. The cast drops digits finer than the system clock's tick.
    const auto local = sys_days(date) + hours(*h) + minutes(*mi) + seconds(*s) + fraction;
    return time_point_cast<system_clock::duration>(local - offset);
}

std::string_view measureName(TopBy by) {
    switch (by) {
        case TopBy::Cpu:
            return "cpu";
        case TopBy::Memory:
            return "memory";
        case TopBy::Io:
            return "io";
    }
    return "";
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Divides by 1,048,576, so 1,572,864 bytes read "1.5 MiB".
std::string mebibytes(std::uint64_t bytes) {
    return fixed(static_cast<double>(bytes) / (1 << 20), 1) + " MiB";
}

std::string csvField(std::string_view text) {
    std::string out;
    snapshot::appendCSVField(out, text);
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out;
    snapshot::json::appendString(out, text);
    return out;
}

// For the text table only: where a process has no command line, CSV leaves the field empty and
// JSON writes null, so the absence stays visible there.
std::string commandOf(const TopProcess& p) {
    return p.commandLine.empty() ? p.name : p.commandLine;
}

// seconds is the length of the window and must not be zero, as CPU time is divided by it. 30 CPU
// seconds in a 60-second window show as 50.0 %; a process busy on several cores can exceed 100 %.
std::string asText(std::string_view heading, const std::vector<TopProcess>& ranked,
                   double seconds) {
    std::string out(heading);
    out += "\n";
    char line[160];
    std::snprintf(line, sizeof line, "%8s %-16s %-12s %8s %12s %12s  %s\n", "PID", "NAME", "USER",
                  "CPU", "PEAK MEMORY", "DISK I/O", "COMMAND");
    out += line;
    for (const TopProcess& p : ranked) {
        const std::string cpu = fixed(p.cpuSeconds / seconds * 100, 1) + " %";
        std::snprintf(line, sizeof line, "%8d %-16s %-12s %8s %12s %12s  ", p.key.pid,
                      p.name.c_str(), p.user.c_str(), cpu.c_str(),
                      mebibytes(p.peakResidentBytes).c_str(), mebibytes(p.ioBytes).c_str());
        out += line;
        // Appended outside the 160-byte buffer, so that buffer does not limit the length of a
        // command line.
        out += commandOf(p);
        out += '\n';
    }
    return out;
}

// Amounts stay raw, in CPU seconds and bytes, where the text table shows percent and MiB, so the
// window's length is not needed here.
std::string asCsv(const std::vector<TopProcess>& ranked) {
    std::string out =
        "pid,start_ticks,name,user,cpu_seconds,peak_resident_bytes,io_bytes,command\n";
    for (const TopProcess& p : ranked) {
        out += std::to_string(p.key.pid) + ',' + std::to_string(p.key.startTicks) + ',' +
               csvField(p.name) + ',' + csvField(p.user) + ',' + fixed(p.cpuSeconds, 2) + ',' +
               std::to_string(p.peakResidentBytes) + ',' + std::to_string(p.ioBytes) + ',' +
               csvField(p.commandLine) + '\n';
    }
    return out;
}

std::string asJson(const common::Timestamp& from, const common::Timestamp& to, TopBy by,
                   const std::vector<TopProcess>& ranked) {
    std::string out = "{\"from\": " + jsonString(from.jsonForm()) +
                      ", \"to\": " + jsonString(to.jsonForm()) +
                      ", \"by\": " + jsonString(measureName(by)) + ", \"processes\": [";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const TopProcess& p = ranked[i];
        // The separator goes before each entry, so no comma trails the last one; an empty list
        // closes on the same line as [].
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"pid\": " + std::to_string(p.key.pid) +
               ", \"start_ticks\": " + std::to_string(p.key.startTicks) +
               ", \"name\": " + jsonString(p.name) + ", \"user\": " + jsonString(p.user) +
               ", \"cpu_seconds\": " + fixed(p.cpuSeconds, 2) +
               ", \"peak_resident_bytes\": " + std::to_string(p.peakResidentBytes) +
               ", \"io_bytes\": " + std::to_string(p.ioBytes) + ", \"command\": " +
               (p.commandLine.empty() ? std::string("null") : jsonString(p.commandLine)) + "}";
    }
    return out + (ranked.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

// Length and separators pick the form: 5 characters such as 14:30 are a local time of day, 16 with
// dashes, a space and a colon in place a local date and time, and anything else must be RFC 3339
// with its own zone.
std::optional<system_clock::time_point> parseTopTime(std::string_view text,
                                                     system_clock::time_point now) {
    if (text.size() == 5 && text[2] == ':') {
        const auto h = number(text, 0, 2);
        const auto m = number(text, 3, 2);
        if (!h || !m || !validClock(*h, *m)) {
            return std::nullopt;
        }
        const std::time_t t = system_clock::to_time_t(now);
        std::tm today{};
        localtime_r(&t, &today);
        auto at = localTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, *h, *m);
        if (at && *at > now) {
            at = localTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - 1, *h, *m);
        }
        return at;
    }
    if (text.size() == 16 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
        text[13] == ':') {
        const auto y = number(text, 0, 4);
        const auto mo = number(text, 5, 2);
        const auto d = number(text, 8, 2);
        const auto h = number(text, 11, 2);
        const auto mi = number(text, 14, 2);
        if (!y || !mo || !d || !h || !mi || !validClock(*h, *mi)) {
            return std::nullopt;
        }
        return localTime(*y, *mo, *d, *h, *mi);
    }
    return parseRfc3339(text);
}

// The last character is the unit and all before it the count: 90m is 5,400 seconds. Zero and
// negative counts are refused, and the limit of 3650 * 24 = 87,600 is on the count, whatever its
// unit.
std::optional<seconds> parseTopRange(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size() - 1, count);
    // The number must reach right up to the unit; without the test on end, 1.5h would pass as 1h.
    if (ec != std::errc{} || end != text.data() + text.size() - 1 || count <= 0 ||
        count > 3650 * 24) {
        return std::nullopt;
    }
    switch (text.back()) {
        case 's':
            return seconds(count);
        case 'm':
            return minutes(count);
        case 'h':
            return hours(count);
        case 'd':
            return days(count);
        default:
            return std::nullopt;
    }
}

TopOutcome topCommand(const std::filesystem::path& file, const TopQuery& query,
                      system_clock::time_point now) {
    // Checked first to give a plain message where nothing has been recorded. An error while
    // looking counts as absent, since exists then returns false.
    if (std::error_code ignored; !std::filesystem::exists(file, ignored)) {
        return {1, {}, "no history has been recorded in " + file.string()};
    }
    auto reader = Reader::open(file);
    if (!reader) {
        return {1, {}, "cannot read the history " + file.string() + ": " + reader.error().message};
    }
    system_clock::time_point from;
    system_clock::time_point to;
    if (query.range) {
        // The range is not rounded to minutes: 30m asked at 10:07:42 starts at 09:37:42.
        to = now;
        from = now - *query.range;
    } else if (query.at) {
        // An instant selects the whole minute containing it: 10:07:42 gives 10:07:00 to 10:08:00.
        from = floor<minutes>(*query.at);
        to = from + minutes(1);
    } else {
        auto newest = reader->newestTopMinute(floor<minutes>(now));
        if (!newest) {
            return {1, {}, "cannot read the history: " + newest.error().message};
        }
        // Two layers: newest itself holds an error if the read failed, while its content is empty
        // if no minute was found.
        if (!*newest) {
            return {1, {}, "the history holds no top processes yet"};
        }
        from = **newest;
        to = from + minutes(1);
    }
    // From here on this result hides std::chrono::minutes, as the variable seconds below hides
    // std::chrono::seconds, so durations cannot be built by those names further down.
    auto minutes = reader->topMinutes(from, to);
    if (!minutes) {
        return {1, {}, "cannot read the history: " + minutes.error().message};
    }
    const auto fromStamp = common::Timestamp::local(from);
    const auto toStamp = common::Timestamp::local(to);
    // Finding nothing is reported as a failure with status 1, not as an empty table. The message
    // names the end of the window only for a range.
    if (minutes->empty()) {
        return {1,
                {},
                "the history holds no top processes for " + fromStamp.displayForm().substr(0, 16) +
                    (query.range ? " to " + toStamp.displayForm().substr(0, 16) : "")};
    }
    // Sums come before ranking, so the order reflects the whole window. A range passes 10 as the
    // limit, a single minute TopMinute::kTopCount.
    const auto ranked =
        rankedBy(summedByProcess(*minutes), query.by, query.range ? 10 : TopMinute::kTopCount);
    const double seconds = duration<double>(to - from).count();
    switch (query.format) {
        case TopFormat::Text:
            return {0,
                    asText("Top processes by " + std::string(measureName(query.by)) + ", " +
                               fromStamp.displayForm().substr(0, 16) + " to " +
                               toStamp.displayForm().substr(0, 16),
                           ranked, seconds),
                    {}};
        case TopFormat::Csv:
            return {0, asCsv(ranked), {}};
        case TopFormat::Json:
            return {0, asJson(fromStamp, toStamp, query.by, ranked), {}};
    }
    // Reached only if format holds none of the values handled above.
    return {};
}

}  // namespace telvix::history
