#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The head of an HTTP/1.x request: request line and header fields. Pure functions; any thread.
namespace telvix::app {

struct RequestHead {
    // Views into the bytes that were parsed.
    std::string_view method;
    std::string_view target;
    int minorVersion = 1;                                               // of HTTP/1.x
    std::vector<std::pair<std::string_view, std::string_view>> fields;  // values trimmed
    std::size_t size = 0;  // bytes of the head, up to and including its empty line
};

enum class HeadProblem {
    Incomplete,          // the empty line that ends the head has not arrived yet
    Malformed,           // answered with 400
    UnsupportedVersion,  // an HTTP version other than 1.x, answered with 505
};

// The head at the start of bytes. Lines end in CRLF or a bare LF; empty lines before the
// request line are skipped. Folded field lines, white space before a field's colon and control
// characters are malformed, as are conflicting message lengths.
std::expected<RequestHead, HeadProblem> parseRequestHead(std::string_view bytes);

// The values of every field of that name (names compare without case), joined by ", ".
std::string fieldValue(const RequestHead& head, std::string_view name);

// Whether the client keeps the connection after this request: HTTP/1.1 unless it says
// "close", HTTP/1.0 only when it says "keep-alive".
bool keepsAlive(const RequestHead& head);

// Whether a body follows the head (a nonzero Content-Length or any Transfer-Encoding).
bool hasBody(const RequestHead& head);

// The target's path: the origin form without its query, or the path of an absolute form.
std::string_view targetPath(std::string_view target);

}  // namespace telvix::app
