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

// The text as it should read with its spacing ignored: every line feed as a bar, every other
// white space (the CR of a CR LF pair included) gone.
std::u32string barsAndContent(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : decodeReplacing(text)) {
        if (c == U'\n') {
            kept += U'|';
        } else if (!isWhiteSpace(c)) {
            kept += c;
        }
    }
    return kept;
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
    std::u32string spaceless = chars;
    std::erase(spaceless, U' ');
    check(spaceless == barsAndContent(text), "line breaks become bars, all else but spaces stays");
    check(telvix::snapshot::flatten(line) == line, "a flattened line stays as it is");
    return 0;
}
