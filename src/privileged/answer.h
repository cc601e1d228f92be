#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The privileged helper answers on standard output in frames, one after another, with nothing
// before, between or after them:
//
//     <tag> SP <length> LF <body> LF
//
// tag: 1 to 32 of [a-z0-9-]. length: the body's size in bytes, in decimal without sign or
// leading zeros, at most maxFrameBody. body: any bytes. A profile request gets one frame per row
// asked for, in the order asked, tagged with the row's name; the body is the row's report text.
// A process request gets one frame: "done" with an empty body, or the failure's kind ("gone",
// "exited", "protected", "not-allowed", "failed") with its message.
namespace telvix::privileged {

inline constexpr std::size_t maxTagSize = 32;
inline constexpr std::size_t maxFrameBody = std::size_t{16} << 20;

struct Frame {
    std::string tag;
    std::string body;

    friend bool operator==(const Frame&, const Frame&) = default;
};

// Appends one frame; tag must be a valid tag and body at most maxFrameBody bytes.
void appendFrame(std::string& out, std::string_view tag, std::string_view body);

bool validTag(std::string_view tag);

// The frames of a whole answer; an answer cut short or with anything outside the form is an
// error, whose message says where.
std::expected<std::vector<Frame>, std::string> parseAnswer(std::string_view answer);

}  // namespace telvix::privileged
