/*
 * Writes snapshots as CSV, a header line and then one row each, through a buffer that passes full
 * pieces to the sink. Time stamps and numbers go out as they are, while the profile's JSON and its
 * flattened text pass through appendCSVField. An EncodingCache lets rows that share a profile
 * reuse the quoted bytes. A refused write shows up only at the end, in finish().
 */
#include "common/number_format.h"
#include "common/text.h"
#include "snapshot/csv_field.h"
#include "snapshot/export_support.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// A backslash and a full stop alone mark the end of data for some database loaders.
bool needsQuotes(std::string_view field) {
    return field == "\\." || field.find_first_of(",\"\r\n") != std::string_view::npos ||
           common::startsWithSpace(field);
}

}  // namespace

void appendCSVField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    // Each round copies up to and including a quote and then adds a second one, so a"b comes out
    // as "a""b" with the outer pair.
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        out.append(field.substr(0, quote + 1));
        out += '"';
        field.remove_prefix(quote + 1);
    }
    out += field;
    out += '"';
}

// Line breaks become " | ", with CRLF reduced to LF first so that no CR stays beside the
// separator: "a\r\nb" turns into "a\nb" and then "a | b". The pieces from splitFields are then
// joined by single spaces.
std::string flatten(std::string_view text) {
    const std::string oneLine =
        common::replaceAll(common::replaceAll(text, "\r\n", "\n"), "\n", " | ");
    std::string out;
    out.reserve(oneLine.size());
    for (const std::string_view piece : common::splitFields(oneLine)) {
        if (!out.empty()) {
            out += ' ';
        }
        out += piece;
    }
    return out;
}

std::optional<common::Error> writeSnapshotsCSV(ByteSink& out, std::span<const Snapshot> snaps) {
    // Full 4096-byte buffers, as the document has always reached the file.
    PieceOut buffered(out, 4096);
    buffered.append("ts,cpu_pct,ram_pct,net_up_bps,net_down_bps,profile_json,profile_text\n");
    EncodingCache cache;
    std::string head;
    for (const Snapshot& s : snaps) {
        // Time stamps and printed numbers never hold a character that needs quotes.
        head = s.TS.csvForm();
        head += ',';
        common::appendFixed(head, s.CPU, 3);
        head += ',';
        common::appendFixed(head, s.RAM, 3);
        head += ',';
        // Up comes before down to match the header line; the HTML tables have them the other way
        // round.
        common::appendFixed(head, s.NetUpBps, 0);
        head += ',';
        common::appendFixed(head, s.NetDownBps, 0);
        head += ',';
        buffered.append(head);
        if (s.Profile) {
            // Appended at once, because past the cache's budget the view points at bytes that the
            // next cache call overwrites.
            buffered.append(cache.forMap(*s.Profile, [](std::string& bytes, const ProfileMap& map) {
                appendCSVField(bytes, mustJSON(&map));
            }));
        } else {
            // A missing profile is the bare word null, whereas a missing text below leaves its
            // field empty.
            buffered.append("null");
        }
        buffered.append(",");
        if (!s.ProfileText.empty()) {
            buffered.append(
                cache.forText(s.ProfileText, [](std::string& bytes, std::string_view text) {
                    appendCSVField(bytes, flatten(text));
                }));
        }
        buffered.append("\n");
    }
    if (!buffered.finish()) {
        return sinkRefused();
    }
    return std::nullopt;
}

}  // namespace telvix::snapshot
