// Any text as a profile report, with and without the raw text kept.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "check.h"
#include "snapshot/profile_parser.h"
#include "unicode_reference.h"

namespace telvix::snapshot {

// It must live in the namespace of ProfileValue, where argument-dependent lookup finds it when
// std::map compares its values. The comparison recurses: the variant compares maps, whose members
// come back here.
bool operator==(const ProfileValue& a, const ProfileValue& b) {
    return a.value == b.value;
}

}  // namespace telvix::snapshot

namespace {

using namespace telvix::snapshot;
using telvix::fuzz::check;

constexpr std::array<std::string_view, 6> kCategories = {"general", "cpu",     "memory",
                                                         "disk",    "network", "security"};

// White space is judged by the Unicode reference, not just by ASCII blanks. Empty text passes the
// line feed test.
bool isTrimmedLinePart(std::string_view text) {
    return text.find('\n') == std::string_view::npos && !telvix::fuzz::startsWithWhiteSpace(text) &&
           !telvix::fuzz::endsWithWhiteSpace(text);
}

void checkShape(const ProfileMap& profile) {
    const auto rawLines = profile.find("raw_lines");
    // A failed check aborts, so the iterator is dereferenced below only when the entry exists; the
    // same holds for the pointers checked further down.
    check(rawLines != profile.end(), "raw_lines is always present");
    const auto* lines = std::get_if<ProfileList>(&rawLines->second.value);
    check(lines != nullptr, "raw_lines is a list");
    for (const std::string& line : *lines) {
        check(!line.empty() && line.find(':') == std::string::npos, "a raw line has no colon");
        check(isTrimmedLinePart(line), "a raw line is trimmed");
    }
    for (const auto& [name, value] : profile) {
        // These two are not categories: raw_lines has been checked above, and raw is compared with
        // the input by the caller.
        if (name == "raw_lines" || name == "raw") {
            continue;
        }
        check(std::find(kCategories.begin(), kCategories.end(), name) != kCategories.end(),
              "only the six categories besides raw_lines and raw");
        const auto* entries = std::get_if<ProfileMap>(&value.value);
        // A category without entries must be left out of the profile, not stored as an empty map.
        check(entries != nullptr && !entries->empty(), "a category is a map with entries");
        for (const auto& [key, entry] : *entries) {
            const auto* s = std::get_if<std::string>(&entry.value);
            check(s != nullptr, "every value in a category is a string");
            // Only the key is held to this. A line such as "a: b: c" is split after a, and the
            // value may keep its own colon.
            check(key.find(':') == std::string::npos, "a key ends at the first colon");
            check(isTrimmedLinePart(key) && isTrimmedLinePart(*s), "keys and values are trimmed");
        }
    }
}

// Puts a CR before every line feed, even one that already has a CR, so "a\r\nb" becomes "a\r\r\nb"
// and must still read the same.
std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProfileMap plain = parseProfileText(text, false);
    // Not const, because the raw entry is erased below for the comparison.
    ProfileMap withRaw = parseProfileText(text, true);

    checkShape(plain);
    checkShape(withRaw);
    check(!plain.contains("raw"), "no raw text unless asked for");
    const auto raw = withRaw.find("raw");
    check(raw != withRaw.end(), "the raw text when asked for");
    const auto* rawText = std::get_if<std::string>(&raw->second.value);
    check(rawText != nullptr && *rawText == text, "the raw text is the input unchanged");

    // The erase comes after the last use of raw and rawText, which it invalidates. What is left
    // must equal the profile parsed without the raw text.
    withRaw.erase("raw");
    check(withRaw == plain, "keeping the raw text changes nothing else");
    check(parseProfileText(withCrLf(text), false) == plain, "CR LF line ends read like LF");
    return 0;
}
