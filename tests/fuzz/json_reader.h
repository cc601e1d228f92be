#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A strict reader of the JSON the export writers produce: strings, numbers, arrays and objects.
// Strings must be valid UTF-8 and use only the escapes the writers emit: the short forms, \u00xx
// for the other controls, \u003c, \u003e, \u0026, \u2028, \u2029 and \ufffd, in lower case;
// a character that has an escape never stands raw.
namespace telvix::fuzz {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;  // in document order

struct JsonNumber {
    std::string text;  // as written, checked against the JSON number grammar

    friend bool operator==(const JsonNumber&, const JsonNumber&) = default;
};

struct JsonValue {
    std::variant<std::string, JsonNumber, JsonArray, JsonObject> value;
};

bool operator==(const JsonValue& a, const JsonValue& b);

struct JsonRead {
    std::optional<JsonValue> value;
    std::string error;  // what was wrong and where, when value is empty
};

// One value, optionally surrounded by JSON white space, and nothing else.
JsonRead readJSON(std::string_view text);

}  // namespace telvix::fuzz
