/*
 * Cuts lines and tokens off a view by moving its front, copying no text, so the results point into
 * the caller's buffer.
 */
#include "common/tokens.h"

#include <algorithm>

namespace telvix::common {

std::string_view nextLine(std::string_view& text) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    // Without a line feed, end + 1 would wrap to 0 and the same line would come back for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view nextToken(std::string_view& text, std::string_view separators) {
    const auto begin = std::min(text.find_first_not_of(separators), text.size());
    const auto end = std::min(text.find_first_of(separators, begin), text.size());
    const auto token = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return token;
}

}  // namespace telvix::common
