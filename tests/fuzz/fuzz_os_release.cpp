// Any text as an os-release file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "profile/profile.h"

namespace {

using telvix::fuzz::check;
using telvix::profile::parseOSReleasePretty;

// Carriage returns already in the text are kept, so replacing by CR LF turns an existing CR LF
// into CR CR LF.
std::string replaceLineFeeds(std::string_view text, std::string_view by) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += by;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = parseOSReleasePretty(text);

    check(name.find('\n') == std::string::npos, "the name is one line");
    check(!name.starts_with('"') && !name.ends_with('"'), "the name has its quotes removed");
    check(parseOSReleasePretty("# comment\n\n" + text) == name,
          "comment and blank lines change nothing");
    check(parseOSReleasePretty(text + "\n") == name, "a final line break changes nothing");
    check(parseOSReleasePretty(replaceLineFeeds(text, "\r\n")) == name,
          "CR LF line ends read like LF");
    // The leading line feed ends an unfinished last line, so the new entry stands on a line of its
    // own.
    check(parseOSReleasePretty(text + "\nPRETTY_NAME=\"Fuzz OS 1\"") == "Fuzz OS 1",
          "a later PRETTY_NAME wins");
    // The empty PRETTY_NAME and VERSION must override any set by the input, so the result is the
    // same for every input.
    check(parseOSReleasePretty(text + "\nPRETTY_NAME=\nNAME=A\nVERSION=") == "A",
          "without a pretty name or version the name stands alone");
    // The version's value is " 2" with its leading space. With the joining space added, two spaces
    // stand between 'A' and 2. Single quotes are not stripped.
    check(parseOSReleasePretty(text + "\nPRETTY_NAME=\nNAME='A'\nVERSION= 2") == "'A'  2",
          "name and version are joined by one space, inner quotes and spaces kept");
    return 0;
}
