/*
 * Checks the theme's tables of colours, sizes, fonts and icons, and then the palettes made for the
 * application from them. The theme object itself is dark whatever variant it is asked for; the
 * light look exists only as a palette from variantPalette. Legibility is tested by number, with a
 * contrast ratio computed from the palette's colours. The palette and style belong to the whole
 * application, so a test that applies the light variant has to put the dark theme back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "gui_test_support.h"
#include "theme/sith_theme.h"
#include "theme/variant.h"

namespace telvix::theme {
namespace {

using ui::testing::testApp;

// Asks for each colour in both variants and expects the same answer. A name the table doesn't hold
// gives a fully transparent black instead of an error.
TEST(SithTheme, ColorsIgnoreTheVariant) {
    const SithTheme theme;
    const struct {
        const char* name;
        QColor color;
    } cases[] = {
        {"primary", {153, 0, 0, 255}},
        {"background", {12, 12, 14, 255}},
        {"no such colour", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (Variant variant : {Variant::Light, Variant::Dark}) {
            EXPECT_EQ(theme.Color(c.name, variant), c.color) << c.name;
        }
    }
    for (const char* name : {"foreground", "button", "disabled", "inputBackground", "hover",
                             "separator", "scrollBar", "shadow", "selection", "placeholder"}) {
        const QColor dark = theme.Color(name, Variant::Dark);
        EXPECT_EQ(theme.Color(name, Variant::Light), dark) << name;
        // An alpha above zero shows that the name is in the table, since an unknown one would come
        // back transparent and still be equal in both variants.
        EXPECT_GT(dark.alpha(), 0) << name;
    }
    // Light text on dark surfaces.
    EXPECT_GT(theme.Color("foreground", Variant::Light).lightness(), 200);
    EXPECT_LT(theme.Color("button", Variant::Light).lightness(), 60);
}

// Names are matched with their case: "padding" is 4, while "Padding" is unknown and gives 0.
TEST(SithTheme, SizesOfTheTable) {
    const SithTheme theme;
    const struct {
        const char* name;
        float size;
    } cases[] = {
        {"text", 14},          {"headingText", 24},    {"subHeadingText", 18}, {"helperText", 11},
        {"padding", 4},        {"innerPadding", 8},    {"lineSpacing", 4},     {"scrollBar", 16},
        {"scrollBarSmall", 3}, {"separator", 1},       {"iconInline", 20},     {"inputBorder", 1},
        {"inputRadius", 5},    {"selectionRadius", 3}, {"Padding", 0},         {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(theme.Size(c.name), c.size) << '"' << c.name << '"';
    }
}

// Checks the font asked for, not the one the machine's fonts resolve it to: whether an
// installed monospace font reports itself as fixed-pitch is up to the font.
TEST(SithTheme, FontFlagsWinInOrder) {
    // Qt's font database needs an application object, so this has to come before the fonts are
    // asked for.
    testApp();
    const SithTheme theme;
    const QStringList fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
    const QStringList general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).families();
    // If both system fonts were of the same families, the monospace case below could not be told
    // from the others, so the test stops here.
    ASSERT_NE(fixed, general);
    // The cases fix the order of precedence. Monospace beats everything and drops bold and italic;
    // bold and italic combine and beat symbol; symbol takes effect only on its own. With bold and
    // symbol set, for example, the result is the bold general font and not the symbol font.
    const struct {
        TextStyle style;
        bool fixed, bold, italic, symbol;
    } cases[] = {
        {{.monospace = true, .bold = true, .italic = true, .symbol = true},
         true,
         false,
         false,
         false},
        {{.bold = true, .italic = true, .symbol = true}, false, true, true, false},
        {{.bold = true, .symbol = true}, false, true, false, false},
        {{.italic = true}, false, false, true, false},
        {{.symbol = true}, false, false, false, true},
        {{}, false, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QFont font = theme.Font(c.style);
        if (c.symbol) {
            // Only the first family is compared, which leaves open what fallbacks follow it.
            EXPECT_EQ(font.families().value(0), QStringLiteral("Noto Sans Symbols 2"))
                << "case " << i;
        } else {
            EXPECT_EQ(font.families(), c.fixed ? fixed : general) << "case " << i;
        }
        EXPECT_EQ(font.bold(), c.bold) << "case " << i;
        EXPECT_EQ(font.italic(), c.italic) << "case " << i;
        // The size is the theme's text size, 14 pixels, in every case, whichever family or weight
        // was chosen.
        EXPECT_EQ(font.pixelSize(), 14) << "case " << i;
    }
}

TEST(SithTheme, IconsComeFromTheDesktopOrTheStyle) {
    testApp();
    const SithTheme theme;
    EXPECT_FALSE(theme.Icon("document-save").isNull());
    // An unknown name gives a null icon, which the caller can test for.
    EXPECT_TRUE(theme.Icon("no-such-icon-anywhere").isNull());
}

// Applies the theme and reads everything back from QApplication, where widgets get it from: the
// palette, the style and the font.
TEST(ApplyTheme, MakesTheWholeApplicationDark) {
    QApplication& app = testApp();
    applyTheme(app);
    const QPalette palette = QApplication::palette();
    const struct {
        QPalette::ColorRole role;
        QColor color;
    } cases[] = {
        {QPalette::Window, {12, 12, 14, 255}},
        {QPalette::Base, {12, 12, 14, 255}},
        {QPalette::Highlight, {153, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palette.color(QPalette::Active, c.role), c.color) << c.role;
    }
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_GT(palette.color(QPalette::Active, text).lightness(), 200) << text;
        // On a dark surface, disabled text recedes by being darker than active text, so the
        // lightness has to fall.
        EXPECT_LT(palette.color(QPalette::Disabled, text).lightness(),
                  palette.color(QPalette::Active, text).lightness())
            << text;
    }
    EXPECT_LT(palette.color(QPalette::Active, QPalette::Button).lightness(), 60);
    // The application's style is a proxy, so the name of the style that does the drawing has to be
    // read from its base. The cast gives null if some other kind of style is installed, and the
    // test stops before using it.
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor& color) {
    // Turns an encoded sRGB channel from 0 to 1 into linear light: a straight line near black, a
    // power curve above it. A channel of 0.5 becomes about 0.214, far less than half the light.
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

// The order of the arguments doesn't matter, as the lighter colour is always put on top of the
// fraction. The result runs from 1 for equal colours to 1.05 / 0.05 = 21 for white against black.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Disabled texts are meant to recede, and no text is drawn in BrightText.
TEST(Variants, EveryTextStandsOutFromItsSurfaceByAtLeast4_5To1) {
    // The roles that are drawn on top of each other. Text and Link appear more than once because
    // they have to be legible on each of their surfaces.
    const struct {
        QPalette::ColorRole text, surface;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Window},
        {QPalette::Link, QPalette::Base},
    };
    for (Variant variant : {Variant::Dark, Variant::Light}) {
        const QPalette palette = variantPalette(variant);
        for (const auto& p : pairs) {
            const QColor text = palette.color(QPalette::Active, p.text);
            const QColor surface = palette.color(QPalette::Active, p.surface);
            EXPECT_GE(contrast(text, surface), 4.5)
                << (variant == Variant::Dark ? "dark " : "light ") << p.text << " on " << p.surface;
        }
        // The variant has to be recognizable from the palette alone, so variantOf must undo
        // variantPalette.
        EXPECT_EQ(variantOf(palette), variant);
    }
}

TEST(Variants, DarkIsTheThemesOwnPaletteAndLightDiffersInEveryRoleShown) {
    QApplication& app = testApp();
    applyTheme(app);
    const QPalette dark = QApplication::palette();
    // Compares the complete palettes, so building the dark variant and applying the theme can't
    // drift apart in a single role unnoticed.
    EXPECT_EQ(variantPalette(Variant::Dark), dark);
    const QPalette light = variantPalette(Variant::Light);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                     QPalette::Text, QPalette::Button, QPalette::ButtonText}) {
        EXPECT_NE(light.color(role), dark.color(role)) << role;
    }
    // The highlight red is left out of the loop above because both variants share it.
    EXPECT_EQ(light.color(QPalette::Highlight), QColor(153, 0, 0));
    applyVariant(app, Variant::Light);
    EXPECT_EQ(QApplication::palette(), light);
    // Puts the dark theme back, since the palette is shared by all tests that run later in this
    // process.
    applyTheme(app);
}

}  // namespace
}  // namespace telvix::theme
