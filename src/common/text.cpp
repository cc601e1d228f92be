/*
 * Trims, splits, lowercases and replaces within UTF-8 text. All but replaceAll walk the text by
 * decoded runes, and bytes that do not decode never count as space. trimSpace and splitFields
 * return views into the caller's text, which must outlive them, while toLowerSimple and replaceAll
 * build new strings.
 */
#include "common/text.h"

#include <clocale>
#include <cwctype>

#include "common/utf8.h"

namespace telvix::common {
namespace {

// The C.UTF-8 locale carries the full Unicode simple case mappings; it is opened once and
// never depends on the user's locale.
locale_t unicodeLocale() {
    // Initialized once even when several threads arrive together, then kept for the life of the
    // process.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char32_t lowerRune(char32_t rune) {
    // ASCII needs no locale, so it is lowered even where C.UTF-8 cannot be opened.
    if (rune < 0x80) {
        return (rune >= 'A' && rune <= 'Z') ? rune + ('a' - 'A') : rune;
    }
    const locale_t locale = unicodeLocale();
    // towlower_l must not be given a null locale; without one, letters beyond ASCII stay as they
    // are.
    if (locale == static_cast<locale_t>(0)) {
        return rune;
    }
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(rune), locale));
}

}  // namespace

bool isUnicodeSpace(char32_t rune) {
    switch (rune) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // U+200B, the zero width space, lies just past this range and does not count.
            return rune >= 0x2000 && rune <= 0x200A;
    }
}

std::string_view trimSpace(std::string_view text) {
    while (!text.empty()) {
        const DecodedRune first = decodeRune(text);
        if (!first.valid || !isUnicodeSpace(first.rune)) {
            break;
        }
        text.remove_prefix(first.width);
    }
    while (!text.empty()) {
        // Decoding from the end removes a multi-byte space such as U+3000 whole.
        const DecodedRune last = decodeLastRune(text);
        if (!last.valid || !isUnicodeSpace(last.rune)) {
            break;
        }
        text.remove_suffix(last.width);
    }
    return text;
}

bool startsWithSpace(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const DecodedRune first = decodeRune(text);
    return first.valid && isUnicodeSpace(first.rune);
}

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    std::size_t fieldStart = std::string_view::npos;
    while (pos < text.size()) {
        const DecodedRune rune = decodeRune(text.substr(pos));
        const bool space = rune.valid && isUnicodeSpace(rune.rune);
        // A run of spaces makes no empty fields: in "a  b" the first space closes the field and
        // the second finds none open.
        if (space && fieldStart != std::string_view::npos) {
            fields.push_back(text.substr(fieldStart, pos - fieldStart));
            fieldStart = std::string_view::npos;
        } else if (!space && fieldStart == std::string_view::npos) {
            fieldStart = pos;
        }
        pos += rune.width;
    }
    if (fieldStart != std::string_view::npos) {
        fields.push_back(text.substr(fieldStart));
    }
    return fields;
}

std::string toLowerSimple(std::string_view text) {
    std::string out;
    // Only an estimate, as case can change the length: U+023A takes two bytes, its lower case
    // U+2C65 three.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const DecodedRune rune = decodeRune(text.substr(pos));
        if (rune.valid) {
            appendRune(out, lowerRune(rune.rune));
        } else {
            out.push_back(text[pos]);
        }
        pos += rune.width;
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match, so inserted text is not searched again: "aaa" with
        // "aa" replaced by "b" gives "ba".
        pos = hit + from.size();
    }
}

}  // namespace telvix::common
