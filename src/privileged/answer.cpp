/*
 * Writes and reads the helper's framed answers. appendFrame puts a frame together without checking
 * it, while parseAnswer cuts one frame after another off the front of its view. The first bad
 * frame drops those already parsed, so the result is the whole answer or an error.
 */
#include "privileged/answer.h"

#include <algorithm>
#include <charconv>

namespace telvix::privileged {

bool validTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= maxTagSize && std::ranges::all_of(tag, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

void appendFrame(std::string& out, std::string_view tag, std::string_view body) {
    out.reserve(out.size() + tag.size() + body.size() + 24);
    out += tag;
    out += ' ';
    out += std::to_string(body.size());
    out += '\n';
    out += body;
    out += '\n';
}

std::expected<std::vector<Frame>, std::string> parseAnswer(std::string_view answer) {
    std::vector<Frame> frames;
    const auto fail = [&frames](std::string_view what) {
        return std::unexpected("frame " + std::to_string(frames.size() + 1) + ": " +
                               std::string(what));
    };
    while (!answer.empty()) {
        const auto space = answer.find(' ');
        if (space == std::string_view::npos || !validTag(answer.substr(0, space))) {
            return fail("no valid tag");
        }
        const auto newline = answer.find('\n', space);
        // Without a newline the count is huge and substr clamps it to the end; the test below
        // rejects that case before newline is used again.
        const std::string_view digits = answer.substr(space + 1, newline - space - 1);
        std::size_t length = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), length);
        // from_chars stops at the first non-digit, so "12x" fails the comparison with end, and
        // "007" fails on its leading zero.
        if (newline == std::string_view::npos || digits.empty() ||
            end != digits.data() + digits.size() || error != std::errc() ||
            (digits.size() > 1 && digits.front() == '0') || length > maxFrameBody) {
            return fail("no valid length");
        }
        const std::string_view rest = answer.substr(newline + 1);
        // The limit on length keeps length + 1 from wrapping, and the size test has to come before
        // the index into rest.
        if (rest.size() < length + 1 || rest[length] != '\n') {
            return fail("cut short");
        }
        frames.push_back(
            {std::string(answer.substr(0, space)), std::string(rest.substr(0, length))});
        answer = rest.substr(length + 1);
    }
    return frames;
}

}  // namespace telvix::privileged
