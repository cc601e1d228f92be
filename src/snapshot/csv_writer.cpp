#include <algorithm>

#include "common/number_format.h"
#include "common/text.h"
#include "snapshot/csv_field.h"
#include "snapshot/export_support.h"
#include "snapshot/writers.h"

namespace telvix::snapshot {
namespace {

// Hands the document to the sink in full buffers and the rest at the end; after a refused
// write nothing more is sent.
class BufferedOut {
public:
    static constexpr std::size_t kSize = 4096;

    explicit BufferedOut(ByteSink& sink) : m_sink(sink) { m_buffer.reserve(kSize); }

    void append(std::string_view bytes) {
        while (!bytes.empty() && !m_failed) {
            const std::size_t n = std::min(kSize - m_buffer.size(), bytes.size());
            m_buffer.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (m_buffer.size() == kSize) {
                flush();
            }
        }
    }

    bool finish() {
        if (!m_buffer.empty() && !m_failed) {
            flush();
        }
        return !m_failed;
    }

private:
    void flush() {
        m_failed = !m_sink.write(m_buffer);
        m_buffer.clear();
    }

    ByteSink& m_sink;
    std::string m_buffer;
    bool m_failed = false;
};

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
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        out.append(field.substr(0, quote + 1));
        out += '"';
        field.remove_prefix(quote + 1);
    }
    out += field;
    out += '"';
}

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
    BufferedOut buffered(out);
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
        common::appendFixed(head, s.NetUpBps, 0);
        head += ',';
        common::appendFixed(head, s.NetDownBps, 0);
        head += ',';
        buffered.append(head);
        if (s.Profile) {
            buffered.append(cache.forMap(*s.Profile, [](std::string& bytes, const ProfileMap& map) {
                appendCSVField(bytes, mustJSON(&map));
            }));
        } else {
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
