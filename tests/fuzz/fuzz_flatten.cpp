// Any profile text flattened into one CSV line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "snapshot/writers.h"
#include "unicode_reference.h"

namespace {

using telvix::fuzz::check;
using telvix::fuzz::decodeReplacing;
using telvix::fuzz::isWhiteSpace;

// The characters that are neither white space nor a bar.
std::u32string content(std::string_view text) {
    std::u32string chars = decodeReplacing(text);
    std::erase_if(chars, [](char32_t c) { return c == U'|' || isWhiteSpace(c); });
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string line = telvix::snapshot::flatten(text);

    check(line.find_first_of("\r\n") == std::string::npos, "no line break survives");
    check(!telvix::fuzz::startsWithWhiteSpace(line) && !telvix::fuzz::endsWithWhiteSpace(line),
          "no white space at either end");
    check(line.find("  ") == std::string::npos, "no double spaces");
    const std::u32string chars = decodeReplacing(line);
    check(std::none_of(chars.begin(), chars.end(),
                       [](char32_t c) { return c != U' ' && isWhiteSpace(c); }),
          "the only white space left is the plain space");
    check(std::count(line.begin(), line.end(), '|') ==
              std::count(text.begin(), text.end(), '|') + std::count(text.begin(), text.end(), '\n'),
          "every line break becomes one bar");
    check(content(line) == content(text), "everything but white space is kept in order");
    check(telvix::snapshot::flatten(line) == line, "a flattened line stays as it is");
    return 0;
}
