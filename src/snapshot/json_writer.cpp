/*
 * Writes snapshots as an indented JSON array and turns a lone profile map into compact JSON. The
 * array's numbers are checked first; then each record's head is built in one reused string and
 * passed to a PieceOut over the caller's sink. Profiles and their texts reach it through an
 * EncodingCache. A refused write is reported only after the loop, from the result of finish().
 */
#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "snapshot/export_support.h"
#include "snapshot/json_encoding.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// The profile is a member of a snapshot object, which is an element of the document's array.
constexpr int kProfileDepth = 2;

// JSON has no form for NaN or infinity, so one such field in one snapshot rules out the whole
// document.
bool finite(const Snapshot& s) {
    return std::isfinite(s.CPU) && std::isfinite(s.RAM) && std::isfinite(s.NetUpBps) &&
           std::isfinite(s.NetDownBps);
}

// The key is written unescaped, so it must be a plain literal. The leading comma needs a member
// before it, here "ts".
void appendNumberMember(std::string& out, std::string_view key, double value) {
    out += ",\n    \"";
    out += key;
    out += "\": ";
    common::appendShortest(out, value);
}

}  // namespace

std::string mustJSON(const ProfileMap* profile) {
    if (profile == nullptr) {
        return "null";
    }
    std::string out;
    json::appendCompact(out, *profile);
    return out;
}

std::optional<common::Error> writeSnapshotsJSON(ByteSink& out, std::span<const Snapshot> snaps) {
    // Nothing at all is written when the document cannot be encoded, so that is known first.
    if (!std::ranges::all_of(snaps, finite)) {
        return common::Error{"A snapshot holds a number that JSON cannot represent."};
    }
    PieceOut doc(out, kDocumentPiece);
    EncodingCache cache;
    std::string record;
    doc.append("[");
    for (std::size_t i = 0; i < snaps.size(); ++i) {
        const Snapshot& s = snaps[i];
        // The comma leads the record instead of ending it, so none is left dangling after the
        // last.
        record = i == 0 ? "\n  {\n    \"ts\": " : ",\n  {\n    \"ts\": ";
        json::appendString(record, s.TS.jsonForm());
        appendNumberMember(record, "cpu_pct", s.CPU);
        appendNumberMember(record, "ram_pct", s.RAM);
        appendNumberMember(record, "net_up_bps", s.NetUpBps);
        appendNumberMember(record, "net_down_bps", s.NetDownBps);
        record += ",\n    \"profile\": ";
        // A missing profile keeps its member as null, while an empty text drops "profile_text"
        // altogether.
        if (!s.Profile) {
            record += "null";
        }
        doc.append(record);
        if (s.Profile) {
            doc.append(cache.forMap(*s.Profile, [](std::string& bytes, const ProfileMap& map) {
                json::appendIndented(bytes, map, kProfileDepth);
            }));
        }
        if (!s.ProfileText.empty()) {
            doc.append(",\n    \"profile_text\": ");
            doc.append(cache.forText(s.ProfileText, [](std::string& bytes, std::string_view text) {
                json::appendString(bytes, text);
            }));
        }
        doc.append("\n  }");
    }
    doc.append(snaps.empty() ? "]\n" : "\n]\n");
    if (!doc.finish()) {
        return sinkRefused();
    }
    return std::nullopt;
}

}  // namespace telvix::snapshot
