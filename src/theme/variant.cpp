/*
 * Supplies named colours for both variants, builds a whole QPalette from them and installs it on
 * the application. themeColor is the single lookup: dark names go to SithTheme, light ones to the
 * table here. variantOf works the other way and recovers the variant from a finished palette, so
 * painting code needs no separate flag. The one piece of state is the desktop's variant, noted by
 * the first applyVariant before it replaces the palette.
 */
#include "theme/variant.h"

#include <QApplication>
#include <array>
#include <optional>
#include <utility>

namespace telvix::theme {
namespace {

struct NamedColor {
    std::string_view name;
    QColor color;
};

// Dark text on light grey surfaces with the dark theme's red accent; every text colour keeps a
// contrast of at least 4.5:1 against the surfaces it is drawn on.
const std::array kLightPalette{
    NamedColor{"primary", QColor(153, 0, 0)},
    NamedColor{"background", QColor(246, 246, 248)},
    NamedColor{"foreground", QColor(28, 28, 32)},
    NamedColor{"button", QColor(226, 226, 231)},
    NamedColor{"disabledButton", QColor(236, 236, 240)},
    NamedColor{"disabled", QColor(140, 140, 146)},
    NamedColor{"inputBackground", QColor(255, 255, 255)},
    NamedColor{"inputBorder", QColor(150, 150, 158)},
    NamedColor{"hover", QColor(214, 214, 220)},
    NamedColor{"pressed", QColor(200, 200, 207)},
    NamedColor{"focus", QColor(190, 40, 40)},
    NamedColor{"separator", QColor(204, 204, 210)},
    NamedColor{"scrollBar", QColor(170, 170, 178)},
    NamedColor{"shadow", QColor(0, 0, 0, 80)},
    NamedColor{"selection", QColor(153, 0, 0, 60)},
    NamedColor{"placeholder", QColor(106, 106, 114)},
    NamedColor{"headerBackground", QColor(236, 236, 240)},
    NamedColor{"menuBackground", QColor(252, 252, 253)},
    NamedColor{"overlayBackground", QColor(160, 160, 168)},
    NamedColor{"hyperlink", QColor(160, 20, 20)},
    NamedColor{"success", QColor(0, 120, 90)},
    NamedColor{"warning", QColor(150, 90, 0)},
    NamedColor{"error", QColor(180, 30, 30)},
    NamedColor{"highlightedText", QColor(255, 255, 255)},
    NamedColor{"graphGrid", QColor(0, 0, 0, 28)},
    NamedColor{"graphFrame", QColor(0, 0, 0, 60)},
    NamedColor{"graphCursor", QColor(0, 0, 0, 120)},
    // The second series' cyan, dark enough to be read on the light window.
    NamedColor{"secondSeriesText", QColor(0, 110, 96)},
};

// Empty until the first applyVariant, then never rewritten. No lock guards it, so it belongs to
// the GUI thread.
std::optional<Variant> desktopVariant;

}  // namespace

// SithTheme has no "highlightedText" entry and would answer it with a transparent colour, hence
// the change to "foreground". The light table has its own entry, white, because its dark
// foreground would be hard to read on the red highlight.
QColor themeColor(std::string_view name, Variant variant) {
    if (variant == Variant::Dark) {
        // The dark theme's selected text is its ordinary text.
        return SithTheme().Color(name == "highlightedText" ? "foreground" : name, variant);
    }
    for (const auto& entry : kLightPalette) {
        if (entry.name == name) {
            return entry.color;
        }
    }
    return QColor(0, 0, 0, 0);
}

QPalette variantPalette(Variant variant) {
    const auto color = [variant](std::string_view name) { return themeColor(name, variant); };
    QPalette palette;
    // Base and AlternateBase use different names per variant. Dark entries sit on the window's own
    // (12, 12, 14) with (24, 24, 28) for alternate rows; light ones are white with (236, 236,
    // 240).
    const std::pair<QPalette::ColorRole, QColor> active[] = {
        {QPalette::Window, color("background")},
        {QPalette::WindowText, color("foreground")},
        {QPalette::Base, color(variant == Variant::Dark ? "background" : "inputBackground")},
        {QPalette::AlternateBase,
         color(variant == Variant::Dark ? "inputBackground" : "headerBackground")},
        {QPalette::ToolTipBase, color("menuBackground")},
        {QPalette::ToolTipText, color("foreground")},
        {QPalette::PlaceholderText, color("placeholder")},
        {QPalette::Text, color("foreground")},
        {QPalette::Button, color("button")},
        {QPalette::ButtonText, color("foreground")},
        {QPalette::BrightText, color("error")},
        {QPalette::Light, color("pressed")},
        {QPalette::Midlight, color("hover")},
        {QPalette::Mid, color("separator")},
        {QPalette::Dark, color("overlayBackground")},
        {QPalette::Shadow, color("shadow")},
        {QPalette::Highlight, color("primary")},
        {QPalette::HighlightedText, color("highlightedText")},
        {QPalette::Link, color("hyperlink")},
        {QPalette::LinkVisited, color("hyperlink")},
    };
    // This pass fills all three colour groups and must come before the disabled one, whose values
    // it would otherwise overwrite. Roles not listed below, such as Window, therefore look the
    // same in disabled widgets.
    for (const auto& [role, value] : active) {
        palette.setColor(QPalette::All, role, value);
    }
    const std::pair<QPalette::ColorRole, QColor> disabled[] = {
        {QPalette::WindowText, color("disabled")},
        {QPalette::Text, color("disabled")},
        {QPalette::ButtonText, color("disabled")},
        {QPalette::Button, color("disabledButton")},
        {QPalette::Highlight, color("separator")},
        {QPalette::HighlightedText, color("disabled")},
        {QPalette::PlaceholderText, color("disabled")},
    };
    for (const auto& [role, value] : disabled) {
        palette.setColor(QPalette::Disabled, role, value);
    }
    return palette;
}

// Lightness runs from 0 to 255 and 128 itself counts as Light. The backgrounds used here lie far
// from that limit, about 13 for dark and 247 for light, so a palette from variantPalette is
// recognised as the variant it was built for. A new background colour must stay on its side of the
// limit.
Variant variantOf(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Variant::Dark
                                                                               : Variant::Light;
}

void applyVariant(QApplication& app, Variant variant) {
    // Has to run before setPalette, and only once: afterwards QApplication::palette() returns the
    // palette set here, and the desktop's own could no longer be told from it.
    if (!desktopVariant) {
        desktopVariant = variantOf(QApplication::palette());
    }
    app.setPalette(variantPalette(variant));
}

// Before the first applyVariant the palette now in force is judged instead.
Variant desktopPaletteVariant() {
    return desktopVariant.value_or(variantOf(QApplication::palette()));
}

}  // namespace telvix::theme
