/*
 * Carries command-line bytes through QString and back. argumentText decodes one rune at a time and
 * stores an undecodable byte as 0xDC00 plus its value, and argumentBytes subtracts that again
 * while encoding the rest as UTF-8.
 */
#include "app/argument_bytes.h"

#include "common/utf8.h"

namespace telvix::app {
namespace {

constexpr char16_t kByteSurrogates = 0xDC00;

}  // namespace

QString argumentText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const auto decoded = common::decodeRune(bytes);
        if (decoded.valid) {
            const char32_t rune = decoded.rune;
            text.append(QString::fromUcs4(&rune, 1));
        } else {
            // Byte 0xE9, for example, becomes U+DCE9. Only the front byte is stored, so the round
            // trip relies on an invalid decode having width 1.
            text.append(QChar(kByteSurrogates + static_cast<unsigned char>(bytes.front())));
        }
        bytes.remove_prefix(decoded.width);
    }
    return text;
}

std::string argumentBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Real pairs must be tested first: U+1F480 is D83D DC80, whose second half would otherwise
        // pass for a kept byte.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            common::appendRune(bytes, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.unicode() >= kByteSurrogates + 0x80 && c.unicode() <= kByteSurrogates + 0xFF) {
            bytes += static_cast<char>(c.unicode() - kByteSurrogates);
        } else if (c.isSurrogate()) {
            common::appendRune(bytes, common::kInvalidRune);
        } else {
            common::appendRune(bytes, c.unicode());
        }
    }
    return bytes;
}

}  // namespace telvix::app
