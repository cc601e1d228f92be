#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/error.h"
#include "snapshot/snapshot.h"

namespace telvix::snapshot {

// Snapshots captured from the same profile share its map and its text, so one export encodes
// each of them once and reuses the bytes. Only valid while the snapshots it saw are alive.
class EncodingCache {
public:
    template <typename Encode>
    const std::string& forMap(const ProfileMap& map, Encode encode) {
        return lookup(m_maps, &map, map, encode);
    }

    // A shared text never moves, so the address of its bytes names it.
    template <typename Encode>
    const std::string& forText(const SharedText& text, Encode encode) {
        return lookup(m_texts, text.view().data(), text.view(), encode);
    }

private:
    template <typename Key, typename Value, typename Encode>
    static const std::string& lookup(std::unordered_map<Key, std::string>& cache, Key key,
                                     const Value& value, Encode& encode) {
        auto [it, inserted] = cache.try_emplace(key);
        if (inserted) {
            encode(it->second, value);
        }
        return it->second;
    }

    std::unordered_map<const ProfileMap*, std::string> m_maps;
    std::unordered_map<const char*, std::string> m_texts;
};

// Reserves room for a whole document. A large one is backed by huge pages where the kernel
// offers them: filling tens of megabytes of fresh 4 KiB pages costs several times more in page
// faults than writing the bytes.
void reserveDocument(std::string& doc, std::size_t size);

inline common::Error sinkRefused() {
    return {"The export file could not be written."};
}

}  // namespace telvix::snapshot
