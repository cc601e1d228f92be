#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the server answers to one request, and the bytes of its head. Pure functions; any thread.
namespace telvix::app {

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> fields;  // such as Allow
};

// What the answer says about the connection.
enum class Persistence {
    Kept,       // HTTP/1.1's default, nothing to say
    KeptAlive,  // an HTTP/1.0 client asked to keep it: "Connection: keep-alive"
    Closed,     // "Connection: close", and the server closes after the body
};

// A short text answer for a status without content of its own.
Response statusResponse(int status);

// Status line, Date, Content-Type, Content-Length (of the body, also when it is not sent, as
// for HEAD), the response's own fields and Connection, up to and including the empty line.
// date is an httpDate.
std::string responseHead(const Response& response, Persistence persistence, std::string_view date);

// The IMF-fixdate form of time, such as "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale.
std::string httpDate(std::chrono::system_clock::time_point time);

}  // namespace telvix::app
