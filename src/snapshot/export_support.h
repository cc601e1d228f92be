#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/error.h"
#include "snapshot/byte_sink.h"
#include "snapshot/snapshot.h"

namespace telvix::snapshot {

// Hands a document to the sink in pieces of exactly pieceSize bytes and the rest at the end,
// so a document of any length needs one piece of memory. After a refused write nothing more
// is sent.
class PieceOut {
public:
    PieceOut(ByteSink& sink, std::size_t pieceSize);

    void append(std::string_view bytes) {
        while (!bytes.empty() && !m_failed) {
            const std::size_t n = std::min(m_pieceSize - m_buffer.size(), bytes.size());
            m_buffer.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (m_buffer.size() == m_pieceSize) {
                flush();
            }
        }
    }
    // Sends what is left; false when any write was refused.
    bool finish();

private:
    void flush();

    ByteSink& m_sink;
    std::size_t m_pieceSize;
    std::string m_buffer;
    bool m_failed = false;
};

// The piece size of the JSON and HTML documents: small documents still reach the sink in one
// write, large ones never need more than this in memory.
inline constexpr std::size_t kDocumentPiece = std::size_t{1} << 20;

// Snapshots captured from the same profile share its map and its text, so one export encodes
// each of them once and reuses the bytes. The kept encodings are bounded: past the budget a
// map or text is encoded afresh each time, into bytes that last until the next call. A view
// is valid only while the snapshots it came from are alive.
class EncodingCache {
public:
    static constexpr std::size_t kBudget = std::size_t{32} << 20;

    explicit EncodingCache(std::size_t budget = kBudget) : m_budget(budget) {}

    template <typename Encode>
    std::string_view forMap(const ProfileMap& map, Encode encode) {
        return lookup(m_maps, &map, map, encode);
    }

    // A shared text never moves, so the address of its bytes names it.
    template <typename Encode>
    std::string_view forText(const SharedText& text, Encode encode) {
        return lookup(m_texts, text.view().data(), text.view(), encode);
    }

private:
    template <typename Key, typename Value, typename Encode>
    std::string_view lookup(std::unordered_map<Key, std::string>& cache, Key key,
                            const Value& value, Encode& encode) {
        if (const auto it = cache.find(key); it != cache.end()) {
            return it->second;
        }
        m_scratch.clear();
        encode(m_scratch, value);
        if (m_kept + m_scratch.size() > m_budget) {
            return m_scratch;
        }
        m_kept += m_scratch.size();
        return cache.emplace(key, m_scratch).first->second;
    }

    std::unordered_map<const ProfileMap*, std::string> m_maps;
    std::unordered_map<const char*, std::string> m_texts;
    std::string m_scratch;
    std::size_t m_budget;
    std::size_t m_kept = 0;
};

inline common::Error sinkRefused() {
    return {"The export file could not be written."};
}

}  // namespace telvix::snapshot
