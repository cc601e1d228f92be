#include "app/argument_bytes.h"

#include <gtest/gtest.h>

namespace telvix::app {
namespace {

TEST(ArgumentBytes, EveryByteComesBackAsGiven) {
    const std::string cases[] = {
        "",
        "plain.json",
        "für Ämter/日本.csv",
        "bad\xff\xfe.json",
        "\x80",
        // A character beyond the first plane next to bytes that are not UTF-8, whose stand-ins
        // are surrogates too.
        "\xf0\x9f\x98\x80\xed\xb2\x80\xdc",
        // Overlong and cut-off sequences.
        "\xc0\xaf\xe2\x82",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const QString text = argumentText(bytes);
        EXPECT_EQ(argumentBytes(text), bytes);
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
    EXPECT_EQ(argumentText("für"), QStringLiteral("für"));
}

}  // namespace
}  // namespace telvix::app
