/*
 * Builds the text of answers: a plain body for a bare status, the head that precedes any body, and
 * the date in that head. Numbers and names are put together by hand, from to_chars and fixed
 * English tables, so no locale can change them. responseHead only describes the body by its size;
 * sending it is up to the caller.
 */
#include "app/http_response.h"

#include <array>
#include <charconv>

namespace telvix::app {
namespace {

std::string_view reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 505:
            return "HTTP Version Not Supported";
        default:
            // Keeps the status line complete for a status not listed above.
            return "Error";
    }
}

void appendNumber(std::string& out, long long value, int width = 0) {
    // A long long needs at most 20 characters with its sign, so to_chars cannot run out of room.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    // Pads on the left: 7 at width 2 becomes "07". A longer number is not cut.
    for (auto length = end - digits.data(); length < width; ++length) {
        out += '0';
    }
    out.append(digits.data(), end);
}

}  // namespace

Response statusResponse(int status) {
    Response response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    // For 404 the body is "404 Not Found" and a line feed, 14 bytes.
    appendNumber(response.body, status);
    response.body += ' ';
    response.body += reason(status);
    response.body += '\n';
    return response;
}

std::string responseHead(const Response& response, Persistence persistence, std::string_view date) {
    std::string head = "HTTP/1.1 ";
    appendNumber(head, response.status);
    head += ' ';
    head += reason(response.status);
    head += "\r\nDate: ";
    head += date;
    if (!response.contentType.empty()) {
        head += "\r\nContent-Type: ";
        head += response.contentType;
    }
    head += "\r\nContent-Length: ";
    appendNumber(head, static_cast<long long>(response.body.size()));
    // Each line starts with the CRLF that ends the one before. Names and values are written as
    // they are, so they must not contain line breaks.
    for (const auto& [name, value] : response.fields) {
        head += "\r\n";
        head += name;
        head += ": ";
        head += value;
    }
    if (persistence == Persistence::KeptAlive) {
        head += "\r\nConnection: keep-alive";
    } else if (persistence == Persistence::Closed) {
        head += "\r\nConnection: close";
    }
    head += "\r\n\r\n";
    return head;
}

std::string httpDate(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    static constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rather than truncation keeps the time of day from being negative for dates before
    // 1970.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(time - day)};
    std::string text;
    // c_encoding counts from Sunday as 0, matching kDays; months count from 1, hence the 1 taken
    // off below.
    text += kDays[weekday(day).c_encoding()];
    text += ", ";
    appendNumber(text, static_cast<unsigned>(date.day()), 2);
    text += ' ';
    text += kMonths[static_cast<unsigned>(date.month()) - 1];
    text += ' ';
    appendNumber(text, static_cast<int>(date.year()), 4);
    text += ' ';
    appendNumber(text, clock.hours().count(), 2);
    text += ':';
    appendNumber(text, clock.minutes().count(), 2);
    text += ':';
    appendNumber(text, clock.seconds().count(), 2);
    text += " GMT";
    return text;
}

}  // namespace telvix::app
