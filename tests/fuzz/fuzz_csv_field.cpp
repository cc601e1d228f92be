// Any text as a CSV field, read back inside a record by a strict reader.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "snapshot/csv_field.h"
#include "unicode_reference.h"

namespace {

using telvix::fuzz::check;

bool needsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos ||
           telvix::fuzz::startsWithWhiteSpace(field) || field == "\\.";
}

// The fields of one record that ends with a line feed: bare fields hold no comma, quote, CR
// or LF; a quoted field doubles its quotes and is followed by a comma or the line end.
std::optional<std::vector<std::string>> readRecord(std::string_view record) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        std::string field;
        if (pos < record.size() && record[pos] == '"') {
            ++pos;
            for (;;) {
                if (pos >= record.size()) {
                    return std::nullopt;
                }
                if (record[pos] == '"') {
                    if (pos + 1 < record.size() && record[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += record[pos++];
            }
        } else {
            const auto end = record.find_first_of(",\"\r\n", pos);
            if (end == std::string_view::npos || record[end] == '"' || record[end] == '\r') {
                return std::nullopt;
            }
            field = record.substr(pos, end - pos);
            pos = end;
        }
        fields.push_back(std::move(field));
        if (pos >= record.size()) {
            return std::nullopt;
        }
        if (record[pos] == '\n') {
            return pos + 1 == record.size() ? std::optional(fields) : std::nullopt;
        }
        if (record[pos] != ',') {
            return std::nullopt;
        }
        ++pos;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view field(reinterpret_cast<const char*>(data), size);
    std::string out;
    telvix::snapshot::appendCSVField(out, field);

    if (needsQuotes(field)) {
        check(out.starts_with('"'), "a field that needs quotes has them");
    } else {
        check(out == field, "any other field is written bare");
    }
    const std::string record = "a," + out + ",b\n";
    const auto fields = readRecord(record);
    check(fields && *fields == std::vector<std::string>{"a", std::string(field), "b"},
          "the field reads back unchanged between its neighbours");
    return 0;
}
