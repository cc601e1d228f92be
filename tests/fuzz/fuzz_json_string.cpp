// Any text as a JSON string, and any profile parsed from it as a compact and an indented
// JSON object, read back by a strict reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "check.h"
#include "json_reader.h"
#include "snapshot/json_encoding.h"
#include "snapshot/profile_parser.h"
#include "unicode_reference.h"

namespace {

using namespace telvix::snapshot;
using telvix::fuzz::check;
using telvix::fuzz::JsonValue;

// What a reader must get back: the text with every byte outside valid UTF-8 as U+FFFD.
std::string replaced(std::string_view text) {
    // Decoding puts U+FFFD in place of bad bytes, and encoding turns the result back into valid
    // UTF-8, the form in which the reader's strings are compared.
    return telvix::fuzz::encode(telvix::fuzz::decodeReplacing(text));
}

// Builds the value the strict reader should return, following the profile's nesting: strings and
// list items are converted directly, and maps recurse into their members.
JsonValue expectedJson(const ProfileValue& value) {
    return std::visit(
        [](const auto& v) -> JsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return {replaced(v)};
            } else if constexpr (std::is_same_v<T, ProfileList>) {
                telvix::fuzz::JsonArray items;
                for (const std::string& item : v) {
                    items.push_back({replaced(item)});
                }
                return {std::move(items)};
            } else {
                telvix::fuzz::JsonObject members;
                for (const auto& [key, member] : v) {
                    // Keys are replaced like values. Two keys that differ only in bad bytes become
                    // equal here, and both are kept as members.
                    members.emplace_back(replaced(key), expectedJson(member));
                }
                return {std::move(members)};
            }
        },
        value.value);
}

void checkRead(const std::string& json, const JsonValue& expected, const char* invariant) {
    const telvix::fuzz::JsonRead read = telvix::fuzz::readJSON(json);
    // The reader's error is printed first because a failed check aborts, and the check's own
    // message does not say where the JSON is wrong.
    if (!read.value) {
        std::fprintf(stderr, "strict reader: %s\n", read.error.c_str());
    }
    // This must come before the comparison, which dereferences the value.
    check(read.value.has_value(), "the output is strict JSON");
    check(*read.value == expected, invariant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string quoted;
    json::appendString(quoted, text);
    checkRead(quoted, {replaced(text)}, "the string reads back with bad bytes as U+FFFD");

    // The raw text is kept in the profile, so the whole input, line feeds and bad bytes included,
    // also passes through both encoders as a single value.
    const ProfileMap profile = parseProfileText(text, true);
    // One expected value serves both layouts, since white space between JSON tokens has no
    // meaning.
    const JsonValue expected = expectedJson({profile});
    std::string compact;
    json::appendCompact(compact, profile);
    // Line feeds inside values must therefore come out escaped, not as they are.
    check(compact.find('\n') == std::string::npos, "compact JSON is one line");
    checkRead(compact, expected, "the compact profile reads back as the map");
    std::string indented;
    json::appendIndented(indented, profile, 0);
    checkRead(indented, expected, "the indented profile reads back as the map");
    return 0;
}
