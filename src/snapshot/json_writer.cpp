#include <cmath>
#include <vector>

#include "common/number_format.h"
#include "snapshot/export_support.h"
#include "snapshot/json_encoding.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// The profile is a member of a snapshot object, which is an element of the document's array.
constexpr int kProfileDepth = 2;
// Room for one snapshot's keys, indentation, time stamp and four numbers.
constexpr std::size_t kRecordRoom = 320;

bool finite(const Snapshot& s) {
    return std::isfinite(s.CPU) && std::isfinite(s.RAM) && std::isfinite(s.NetUpBps) &&
           std::isfinite(s.NetDownBps);
}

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
    struct Encoded {
        const std::string* profile = nullptr;
        const std::string* text = nullptr;
    };
    EncodingCache cache;
    std::vector<Encoded> encoded;
    encoded.reserve(snaps.size());
    std::size_t size = 4;
    for (const Snapshot& s : snaps) {
        if (!finite(s)) {
            return common::Error{"A snapshot holds a number that JSON cannot represent."};
        }
        Encoded e;
        if (s.Profile) {
            e.profile = &cache.forMap(*s.Profile, [](std::string& bytes, const ProfileMap& map) {
                json::appendIndented(bytes, map, kProfileDepth);
            });
            size += e.profile->size();
        }
        if (!s.ProfileText.empty()) {
            e.text = &cache.forText(s.ProfileText, [](std::string& bytes, std::string_view text) {
                json::appendString(bytes, text);
            });
            size += e.text->size();
        }
        size += kRecordRoom;
        encoded.push_back(e);
    }

    std::string doc;
    reserveDocument(doc, size);
    doc += '[';
    for (std::size_t i = 0; i < snaps.size(); ++i) {
        const Snapshot& s = snaps[i];
        doc += i == 0 ? "\n  {\n    \"ts\": " : ",\n  {\n    \"ts\": ";
        json::appendString(doc, s.TS.jsonForm());
        appendNumberMember(doc, "cpu_pct", s.CPU);
        appendNumberMember(doc, "ram_pct", s.RAM);
        appendNumberMember(doc, "net_up_bps", s.NetUpBps);
        appendNumberMember(doc, "net_down_bps", s.NetDownBps);
        doc += ",\n    \"profile\": ";
        doc += encoded[i].profile ? std::string_view(*encoded[i].profile) : "null";
        if (encoded[i].text) {
            doc += ",\n    \"profile_text\": ";
            doc += *encoded[i].text;
        }
        doc += "\n  }";
    }
    doc += snaps.empty() ? "]\n" : "\n]\n";
    if (!out.write(doc)) {
        return sinkRefused();
    }
    return std::nullopt;
}

}  // namespace telvix::snapshot
