/*
 * Writes a nested map of strings, lists and maps as bytes and reads it back, and hashes byte
 * strings. Lengths and counts precede what they describe, and a one-letter tag precedes each map
 * value. putMap and Reader::map mirror each other and recurse for nested maps, so a change to the
 * layout must be made in both. Reading gives either the whole map or nothing.
 */
#include "history/profile_codec.h"

namespace telvix::history {
namespace {

using snapshot::ProfileList;
using snapshot::ProfileMap;
using snapshot::ProfileValue;

// Deeper maps than this are refused when reading, so damaged bytes cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// These letters are written into the stored bytes, so changing one makes existing profiles
// unreadable.
enum Tag : char { kString = 's', kList = 'l', kMap = 'm' };

// Seven bits per byte, lowest first, with the top bit set on each byte but the last: 300 becomes
// AC 02, and lengths below 128 take one byte.
void putLength(std::string& out, std::uint64_t n) {
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
}

// The length in front means the string needs no terminator or escaping and may itself contain zero
// bytes.
void putString(std::string& out, std::string_view s) {
    putLength(out, s.size());
    out += s;
}

void putMap(std::string& out, const ProfileMap& map) {
    putLength(out, map.size());
    for (const auto& [key, value] : map) {
        putString(out, key);
        if (const auto* s = std::get_if<std::string>(&value.value)) {
            out += kString;
            putString(out, *s);
        } else if (const auto* list = std::get_if<ProfileList>(&value.value)) {
            out += kList;
            putLength(out, list->size());
            for (const std::string& item : *list) {
                putString(out, item);
            }
        } else {
            out += kMap;
            putMap(out, std::get<ProfileMap>(value.value));
        }
    }
}

// Consumes a view from the front and does not own the bytes, which must outlive it. A failed read
// does not put back what it consumed, so the whole decode is given up after one.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}

    bool atEnd() const { return m_rest.empty(); }

    std::optional<std::uint64_t> length() {
        std::uint64_t n = 0;
        // The shift runs from 0 to 63 in steps of 7, so a length still unfinished after ten bytes
        // is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_rest.empty()) {
                return std::nullopt;
            }
            const auto byte = static_cast<unsigned char>(m_rest.front());
            m_rest.remove_prefix(1);
            n |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return n;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> string() {
        const auto n = length();
        // Compared with the bytes left before anything is copied, so a damaged length cannot cause
        // a huge allocation.
        if (!n || *n > m_rest.size()) {
            return std::nullopt;
        }
        std::string s(m_rest.substr(0, *n));
        m_rest.remove_prefix(*n);
        return s;
    }

    std::optional<char> tag() {
        if (m_rest.empty()) {
            return std::nullopt;
        }
        const char c = m_rest.front();
        m_rest.remove_prefix(1);
        return c;
    }

    std::optional<ProfileMap> map(int depth) {
        const auto count = length();
        // The outermost map has depth 0, so up to 64 levels may be nested inside it.
        if (!count || depth > kMaxDepth) {
            return std::nullopt;
        }
        ProfileMap out;
        // Nothing is reserved from this count. A damaged, far too large one ends at the first key
        // that cannot be read.
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto key = string();
            if (!key) {
                return std::nullopt;
            }
            auto [entry, fresh] = out.try_emplace(std::move(*key));
            // A key that occurs twice rejects the input instead of letting one value win.
            // Otherwise the value is read straight into the new entry.
            if (!fresh || !value(depth, entry->second)) {
                return std::nullopt;
            }
        }
        return out;
    }

private:
    // Fills target in place; false when the bytes are not a value.
    bool value(int depth, ProfileValue& target) {
        // At the end of the bytes the tag becomes zero, which matches no case and ends in the
        // default.
        switch (tag().value_or('\0')) {
            case kString: {
                auto s = string();
                if (s) {
                    target.value = std::move(*s);
                }
                return s.has_value();
            }
            case kList: {
                const auto count = length();
                // Each item takes at least one byte, which bounds a damaged count.
                if (!count || *count > m_rest.size()) {
                    return false;
                }
                auto& list = target.value.emplace<ProfileList>();
                list.reserve(*count);
                for (std::uint64_t i = 0; i < *count; ++i) {
                    auto item = string();
                    if (!item) {
                        return false;
                    }
                    list.push_back(std::move(*item));
                }
                return true;
            }
            case kMap: {
                auto nested = map(depth + 1);
                if (nested) {
                    target.value = std::move(*nested);
                }
                return nested.has_value();
            }
            default:
                return false;
        }
    }

    std::string_view m_rest;
};

}  // namespace

std::string encodeProfile(const ProfileMap& map) {
    std::string out;
    putMap(out, map);
    return out;
}

std::optional<ProfileMap> decodeProfile(std::string_view bytes) {
    Reader reader(bytes);
    auto map = reader.map(0);
    // Bytes left after a complete map also mean that this is not an encoded profile.
    if (!map || !reader.atEnd()) {
        return std::nullopt;
    }
    return map;
}

std::uint64_t contentHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, bytes of 0x80 and above would hash differently depending on whether
        // char is signed on the machine. The multiplication wraps at 64 bits by design of the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace telvix::history
