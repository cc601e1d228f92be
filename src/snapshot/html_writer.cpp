/*
 * Builds two HTML pages from snapshots: one with a given profile text and a summary table, and one
 * with the table followed by a detailed section for each snapshot. Both assemble markup in a
 * string and pass it to a PieceOut, which forwards it to the sink in large pieces. Profile text
 * goes through appendEscaped, while numbers and time stamps are appended as they are. Refused
 * writes are not looked at on the way; the local finish() reports them once at the end.
 */
#include "common/app_info.h"
#include "common/number_format.h"
#include "snapshot/export_support.h"
#include "snapshot/json_encoding.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// Stops inside the open style element, so each page can add rules of its own before kBodyStart
// closes it.
constexpr std::string_view kHead =
    "<!doctype html><html><head><meta charset='utf-8'><title>Telvix Snapshots</title><style>"
    "body{font-family:system-ui,Segoe UI,Arial;background:#0c0c0e;color:#e6e6e6;padding:16px}"
    "table{border-collapse:collapse;width:100%;margin-top:12px}"
    "th,td{border:1px solid #333;padding:8px;text-align:left;vertical-align:top}"
    "th{background:#111217}"
    "pre{background:#111217;border:1px solid #333;padding:12px;white-space:pre-wrap}";
constexpr std::string_view kSectionRule =
    ".section{margin-top:32px;padding-top:16px;border-top:2px solid #333}";
constexpr std::string_view kAccentRule = ".accent{color:#00ffc6}";
constexpr std::string_view kBodyStart = "</style></head><body>";

// Copies plain stretches whole, with plainFrom marking the first byte not yet written. For "a<b"
// the < at index 1 sends out "a", adds &lt; and moves plainFrom to 2, and the last append writes
// "b". Quotes stay as they are, so the result suits element content, not quoted attribute values.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            default:
                // Goes on to the next byte, so the lines after the switch run only for a byte that
                // has an entity.
                continue;
        }
        out.append(text, plainFrom, i - plainFrom);
        out += entity;
        plainFrom = i + 1;
    }
    // When the last byte was escaped, plainFrom equals the text's size, which append accepts as an
    // empty rest.
    out.append(text, plainFrom);
}

void appendPageHeading(std::string& out) {
    out += "<h1>";
    appendEscaped(out, AppTitle);
    out += " Snapshots</h1>";
}

void appendCell(std::string& out, double value, int decimals) {
    out += "<td>";
    common::appendFixed(out, value, decimals);
    out += "</td>";
}

// The cells must keep the order of the column headings in both pages: down before up.
void appendSummaryRow(std::string& out, const Snapshot& s) {
    out += "<tr><td>";
    out += s.TS.displayForm();
    out += "</td>";
    appendCell(out, s.CPU, 2);
    appendCell(out, s.RAM, 2);
    appendCell(out, s.NetDownBps, 0);
    appendCell(out, s.NetUpBps, 0);
    out += "</tr>";
}

void appendFigures(std::string& out, const Snapshot& s) {
    out += "<p><strong>CPU:</strong> ";
    common::appendFixed(out, s.CPU, 2);
    out += "% &nbsp; | &nbsp; <strong>RAM:</strong> ";
    common::appendFixed(out, s.RAM, 2);
    out += "% &nbsp; | &nbsp; <strong>Net Down:</strong> ";
    common::appendFixed(out, s.NetDownBps, 0);
    out += " B/s &nbsp; | &nbsp; <strong>Net Up:</strong> ";
    common::appendFixed(out, s.NetUpBps, 0);
    out += " B/s</p>";
}

void appendSummaryRows(PieceOut& doc, std::span<const Snapshot> snaps) {
    // Rows are short: they reach the document in batches.
    constexpr std::size_t kBatch = 64 * 1024;
    std::string rows;
    // The extra 256 bytes leave room for the row that carries a batch past its size, so the string
    // seldom has to grow.
    rows.reserve(kBatch + 256);
    for (const Snapshot& s : snaps) {
        appendSummaryRow(rows, s);
        if (rows.size() >= kBatch) {
            doc.append(rows);
            rows.clear();
        }
    }
    // Sends the last, partly filled batch; an empty one adds nothing.
    doc.append(rows);
}

// Turns PieceOut's answer into the writers' result, where nullopt means success.
std::optional<common::Error> finish(PieceOut& doc) {
    if (!doc.finish()) {
        return sinkRefused();
    }
    return std::nullopt;
}

}  // namespace

std::string htmlEscape(std::string_view text) {
    std::string out;
    // A starting size only: each entity is longer than the character it replaces, so the string
    // may still grow.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// profileText is one text for the whole page. The snapshots supply only the table rows here, and
// their own profiles are not written.
std::optional<common::Error> writeSnapshotsHTML(ByteSink& out, std::span<const Snapshot> snaps,
                                                std::string_view profileText,
                                                const common::Timestamp& generatedAt) {
    PieceOut doc(out, kDocumentPiece);
    std::string piece(kHead);
    piece += kAccentRule;
    piece += kBodyStart;
    appendPageHeading(piece);
    piece += "<div class='accent'>Version: ";
    appendEscaped(piece, AppVersion);
    piece += " | Build: ";
    appendEscaped(piece, BuildInfo);
    piece += "</div><div class='accent'>Generated: ";
    piece += generatedAt.displayForm();
    piece += "</div><h2>System Profile</h2><pre>";
    appendEscaped(piece, profileText);
    piece +=
        "</pre><h2>Snapshot</h2><table><thead><tr>"
        "<th>Timestamp</th><th>CPU %</th><th>RAM %</th>"
        "<th>Net Down (B/s)</th><th>Net Up (B/s)</th>"
        "</tr></thead><tbody>";
    // Must go out before the rows, because appendSummaryRows writes to doc directly and not to
    // piece.
    doc.append(piece);
    appendSummaryRows(doc, snaps);
    doc.append("</tbody></table></body></html>");
    return finish(doc);
}

// Walks the snapshots twice, first for the summary table and then for the sections, so the span
// must stay valid and unchanged throughout.
std::optional<common::Error> writeBulkHTML(ByteSink& out, std::span<const Snapshot> snaps,
                                           const common::Timestamp& exportedAt) {
    PieceOut doc(out, kDocumentPiece);
    std::string piece(kHead);
    piece += kSectionRule;
    piece += kAccentRule;
    piece += kBodyStart;
    appendPageHeading(piece);
    piece += "<div class='accent'>Exported: ";
    piece += exportedAt.displayForm();
    piece +=
        "</div><h2>Summary</h2><table><thead><tr>"
        "<th>Timestamp</th><th>CPU %</th><th>RAM %</th><th>Net Down</th><th>Net Up</th>"
        "</tr></thead><tbody>";
    doc.append(piece);
    appendSummaryRows(doc, snaps);
    doc.append("</tbody></table><h2>Detailed Snapshots</h2>");
    // The cache's keys name the source map or text but not its encoding, so a cache must not be
    // shared between writers that encode differently. This one holds indented JSON and
    // HTML-escaped text.
    EncodingCache cache;
    for (const Snapshot& s : snaps) {
        // Assignment, not +=, since piece still holds the page head or the section before.
        piece = "<div class='section'><h3>Snapshot: ";
        piece += s.TS.displayForm();
        piece += "</h3>";
        appendFigures(piece, s);
        // Sent before the optional profile parts, which go straight to doc and would otherwise
        // land ahead of the heading.
        doc.append(piece);
        // The JSON encoding already writes <, > and & as \u escapes, so it needs no HTML escaping.
        if (s.Profile && !s.Profile->empty()) {
            doc.append("<h4>Structured Profile</h4><pre>");
            doc.append(cache.forMap(*s.Profile, [](std::string& bytes, const ProfileMap& map) {
                json::appendIndented(bytes, map, 0);
            }));
            doc.append("</pre>");
        }
        // Independent of the structured profile above: a section may show both blocks, either one,
        // or just the figures.
        if (!s.ProfileText.empty()) {
            doc.append("<h4>Raw Profile Text</h4><pre>");
            doc.append(cache.forText(s.ProfileText, [](std::string& bytes, std::string_view text) {
                appendEscaped(bytes, text);
            }));
            doc.append("</pre>");
        }
        doc.append("</div>");
    }
    doc.append("</body></html>");
    return finish(doc);
}

}  // namespace telvix::snapshot
